#include "platform/startupprobe.h"

#include "platform/scrollendprobe.h"

#include <QAbstractEventDispatcher>
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <QtGlobal>

#include <cstdio>
#include <ctime>

namespace quorlin::platform {

namespace {

// Appended and closed at once, so the reader sees each line whole as soon as it is written.
// Read each time: a test sets the variable after other code of its process may have run.
void appendProbeLine(const char *stage, long long value)
{
    const QByteArray path = qgetenv("QUORLIN_STARTUP_PROBE");
    if (path.isEmpty())
        return;
    if (FILE *file = std::fopen(path.constData(), "a")) {
        std::fprintf(file, "%s %lld\n", stage, value);
        std::fclose(file);
    }
}

long long monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

bool probing()
{
    return !qEnvironmentVariableIsEmpty("QUORLIN_STARTUP_PROBE") && QCoreApplication::instance();
}

class FirstPaintProbe : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            const QByteArray name = watched->metaObject()->className();
            if (!m_seen.contains(name)) {
                m_seen.insert(name);
                markStartupStage(QByteArray("paint:" + name).constData());
            }
        }
        return false;
    }

private:
    QSet<QByteArray> m_seen;
};

// How long the event loop stays away, without a timer of its own (a polling timer would wake an
// idle window for the whole life of a probed run): from the first event it hands out after it
// last waited (or its wake-up, where the dispatcher says so) until it is about to wait again.
// An input that arrives meanwhile waits at most that long.
class BusyWatch : public QObject {
public:
    explicit BusyWatch(QObject *parent) : QObject(parent)
    {
        m_busySince.start(); // made from inside the loop's work, which counts too
        QCoreApplication::instance()->installEventFilter(this);
        if (auto *dispatcher = QAbstractEventDispatcher::instance()) {
            connect(dispatcher, &QAbstractEventDispatcher::awake, this, &BusyWatch::markBusy);
            connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &BusyWatch::markIdle);
        }
    }

protected:
    // The length of one span of work, at its end.
    virtual void busyFor(qint64 nanoseconds) = 0;
    void stop()
    {
        QCoreApplication::instance()->removeEventFilter(this);
        if (auto *dispatcher = QAbstractEventDispatcher::instance())
            dispatcher->disconnect(this);
        m_busySince.invalidate();
    }

    bool eventFilter(QObject *, QEvent *) override
    {
        markBusy();
        return false;
    }

private:
    void markBusy()
    {
        if (!m_busySince.isValid())
            m_busySince.start();
    }
    void markIdle()
    {
        if (!m_busySince.isValid())
            return;
        const qint64 busy = m_busySince.nsecsElapsed();
        m_busySince.invalidate();
        busyFor(busy);
    }

    QElapsedTimer m_busySince; // valid while the loop works
};

class StallWatch : public BusyWatch {
public:
    StallWatch(std::chrono::milliseconds span, QObject *parent) : BusyWatch(parent)
    {
        // One timer for the span's end, so an idle loop still closes it.
        QTimer::singleShot(span, this, [this] {
            stop();
            markStartupStage("stall-end");
            deleteLater();
        });
    }

private:
    void busyFor(qint64 busy) override
    {
        if (busy > m_longest) {
            m_longest = busy;
            appendProbeLine("stall", busy);
        }
    }

    qint64 m_longest = 0;
};

// For the rest of the process's life; each lateness past the threshold is one line.
class AbsenceWatch : public BusyWatch {
public:
    AbsenceWatch(std::chrono::milliseconds longerThan, QObject *parent)
        : BusyWatch(parent), m_longerThan(std::chrono::nanoseconds(longerThan).count())
    {
    }

private:
    void busyFor(qint64 busy) override
    {
        if (busy > m_longerThan)
            appendProbeLine(QByteArray("away:" + QByteArray::number(busy)).constData(), monotonicNanoseconds());
    }

    const qint64 m_longerThan;
};

} // namespace

void markStartupStage(const char *stage)
{
    appendProbeLine(stage, monotonicNanoseconds());
}

void markFirstPaints()
{
    if (!probing())
        return;
    QCoreApplication::instance()->installEventFilter(new FirstPaintProbe(QCoreApplication::instance()));
}

void watchEventLoopStalls(std::chrono::milliseconds span)
{
    if (!probing())
        return;
    new StallWatch(span, QCoreApplication::instance());
}

QObject *watchEventLoopAbsences(std::chrono::milliseconds longerThan)
{
    if (!probing())
        return nullptr;
    return new AbsenceWatch(longerThan, QCoreApplication::instance());
}

QObject *markScrollEnds()
{
    if (!probing())
        return nullptr;
    auto *probe = new ScrollEndProbe(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(probe);
    return probe;
}

} // namespace quorlin::platform
