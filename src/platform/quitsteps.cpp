#include "platform/quitsteps.h"

#include "platform/threading.h"

#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QPointer>

#include <algorithm>

namespace quorlin::platform {

namespace {

using Step = QuitSteps::Step;

// The last asked step; the ended ones follow it.
constexpr Step lastAsked = Step::closePopups;

// The work added, per application: it sees the application's quit event and its aboutToQuit.
class Steps : public QObject {
public:
    explicit Steps(QCoreApplication *application) : QObject(application)
    {
        application->installEventFilter(this);
        connect(application, &QCoreApplication::aboutToQuit, this, [this] { run(false); });
    }

    void add(Step step, QObject *context, std::function<void()> work)
    {
        m_entries.append({step, context, std::move(work)});
        // Dropped with its context, so screens made and left over a long run leave nothing here.
        if (!m_watched.contains(context)) {
            m_watched.append(context);
            connect(context, &QObject::destroyed, this, [this, context] { forget(context); });
        }
    }

    void run(bool asked)
    {
        Q_ASSERT(isGuiThread());
        // Stable: one step's work keeps the order it was added in.
        QList<Entry> due;
        for (const Entry &entry : std::as_const(m_entries))
            if ((entry.step <= lastAsked) == asked)
                due.append(entry);
        std::stable_sort(due.begin(), due.end(), [](const Entry &a, const Entry &b) { return a.step < b.step; });
        for (const Entry &entry : std::as_const(due))
            if (entry.context)
                entry.work();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Before the application handles it: Qt closes the windows then, and a popup that would
        // ask about its text must be gone by that time.
        if (watched == parent() && event->type() == QEvent::Quit)
            run(true);
        return false;
    }

private:
    struct Entry {
        Step step;
        QPointer<QObject> context;
        std::function<void()> work;
    };

    void forget(QObject *context)
    {
        m_entries.removeIf([context](const Entry &entry) { return entry.context.isNull() || entry.context == context; });
        m_watched.removeAll(context);
    }

    QList<Entry> m_entries;
    QList<QObject *> m_watched;
};

Steps *steps()
{
    static QPointer<Steps> made;
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return nullptr;
    if (!made)
        made = new Steps(application);
    return made;
}

} // namespace

void QuitSteps::add(Step step, QObject *context, std::function<void()> work)
{
    Q_ASSERT(isGuiThread());
    Q_ASSERT(context);
    if (Steps *all = steps())
        all->add(step, context, std::move(work));
}

void QuitSteps::runAsked()
{
    if (Steps *all = steps())
        all->run(true);
}

void QuitSteps::runEnded()
{
    if (Steps *all = steps())
        all->run(false);
}

} // namespace quorlin::platform
