/*
 * Asks about one changed memo at a time, in a loop driven by the watcher's signal and by the
 * answers. present() picks the current memo and reads it on a worker, show() opens the box, and
 * answered() passes the choice on and calls present() again. m_reading and m_box keep a second box
 * from starting while one is being prepared or shown. m_shownId is set while a box waits for its
 * answer, which tells an answered box from one that was merely closed.
 */
#include "ui/window/import/changedoriginalprompter.h"

#include "app/editwatcher.h"
#include "platform/threading.h"
#include "platform/whenfinished.h"
#include "platform/workpool.h"

#include <QtConcurrent/QtConcurrentRun>

#include <QMessageBox>
#include <QPushButton>

namespace quorlin::ui::window {

ChangedOriginalPrompter::ChangedOriginalPrompter(app::EditWatcher &watcher,
                                                 app::ChangedOriginalPrompt::Services services,
                                                 std::function<QWidget *()> host, QObject *parent)
    : QObject(parent), m_prompt(watcher, std::move(services)), m_host(std::move(host))
{
    Q_ASSERT(isGuiThread());
    connect(&watcher, &app::EditWatcher::changedSourceIdsChanged, this,
            &ChangedOriginalPrompter::present);
}

ChangedOriginalPrompter::~ChangedOriginalPrompter()
{
    // Cleared first, because deleting the box runs the destroyed handler, which would otherwise
    // queue another present() on an object being destroyed.
    m_shownId.clear();
    delete m_box.data();
}

void ChangedOriginalPrompter::present()
{
    if (m_box)
        return;
    const std::optional<QString> id = m_prompt.currentId();
    // Asked for on each call, since the receiving window can change; with no window nothing
    // starts, and a later present() tries again.
    QWidget *host = m_host ? m_host() : nullptr;
    if (!id || !host)
        return;
    if (m_reading)
        return;
    // The memo is read on a worker: the window never waits for the database to ask.
    m_reading = true;
    // The worker gets its own copies of the function and the id, so it does not touch this object
    // from another thread.
    const auto read = m_prompt.services().readMemo;
    QFuture<std::optional<storage::Source>> memo =
        QtConcurrent::run(&platform::workPool(), [read, id = *id]() -> std::optional<storage::Source> {
            return read ? read(id) : std::nullopt;
        });
    platform::whenFinished(memo, this, [this, id = *id](const std::optional<storage::Source> &read) {
        // Reset before anything else; the present() below would return at once if it were still
        // set.
        m_reading = false;
        // Answered or gone meanwhile (another window's box): ask about what is first now.
        if (m_box || m_prompt.currentId() != id) {
            present();
            return;
        }
        show(id, app::ChangedOriginalPrompt::textFor(read));
    });
}

void ChangedOriginalPrompter::show(const QString &id, const app::ChangedOriginalPrompt::Text &text)
{
    // Looked up again because the window may have closed while the memo was being read.
    QWidget *host = m_host ? m_host() : nullptr;
    if (!host)
        return;
    m_shownId = id;
    auto *box = new QMessageBox(QMessageBox::Question, text.title, text.message,
                                QMessageBox::NoButton, host);
    box->setObjectName(QStringLiteral("changedOriginalPrompt"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    m_later = box->addButton(app::ChangedOriginalPrompt::laterText, QMessageBox::RejectRole);
    m_regenerate = box->addButton(app::ChangedOriginalPrompt::regenerateText,
                                  text.regenerateIsDestructive ? QMessageBox::DestructiveRole
                                                               : QMessageBox::AcceptRole);
    // Both Enter and Escape lead to the later button, so regenerating takes a deliberate choice.
    box->setDefaultButton(static_cast<QPushButton *>(m_later.data()));
    box->setEscapeButton(m_later);
    connect(box, &QMessageBox::buttonClicked, this, &ChangedOriginalPrompter::answered);
    // Closed without an answer (its window went away): asked again where requests go now.
    connect(box, &QObject::destroyed, this, [this] {
        if (!m_shownId.isEmpty()) {
            m_shownId.clear();
            // Queued so that the new box is made after the destruction now under way has finished,
            // not in the middle of it.
            QMetaObject::invokeMethod(this, &ChangedOriginalPrompter::present, Qt::QueuedConnection);
        }
    });
    m_box = box;
    box->open();
}

void ChangedOriginalPrompter::answered(QAbstractButton *button)
{
    // Emptying the id before close() marks the box as answered, so its destruction does not ask
    // again. It also makes a second click on the same box do nothing.
    const QString id = std::exchange(m_shownId, QString());
    if (id.isEmpty())
        return;
    if (m_box) {
        m_box->close();
        // The next memo is asked about by a new box, once this one has gone.
        m_box = nullptr;
    }
    // The comparison still works after close(), because deletion on close is deferred and the
    // buttons still exist.
    if (button == m_regenerate)
        m_prompt.answerRegenerate(id);
    else
        m_prompt.answerLater(id);
    // If the answer has already set off present() through the watcher's signal, this call stops at
    // m_reading.
    present();
}

} // namespace quorlin::ui::window
