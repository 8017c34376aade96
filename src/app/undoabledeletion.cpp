#include "app/undoabledeletion.h"

#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "platform/quitsteps.h"
#include "platform/threading.h"

#include <QPointer>
#include <QStringList>

namespace quorlin::app {

UndoableDeletion::UndoableDeletion(platform::DelayedCalls &calls, QObject *parent)
    : QObject(parent), m_calls(calls)
{
    Q_ASSERT(isGuiThread());
    // A pending deletion is the user's decision already shown as done: quitting must not lose it.
    platform::QuitSteps::add(platform::QuitSteps::Step::commitUndoableDeletion, this, [this] { commitNow(); });
}

UndoableDeletion::~UndoableDeletion()
{
    if (m_timer)
        m_timer->cancel();
}

void UndoableDeletion::schedule(const QString &message, const QSet<QString> &memoIds,
                                const QSet<QString> &conversationIds, const QSet<QString> &wikiIds,
                                std::function<void()> commit)
{
    Q_ASSERT(commit);
    schedule(message, memoIds, conversationIds, wikiIds,
             [commit = std::move(commit)](const std::function<void()> &committed) {
                 commit();
                 committed();
             });
}

void UndoableDeletion::schedule(const QString &message, const QSet<QString> &memoIds,
                                const QSet<QString> &conversationIds, const QSet<QString> &wikiIds,
                                OffThreadCommit commit)
{
    Q_ASSERT(isGuiThread());
    Q_ASSERT(commit);
    // A loop: a commit that schedules a deletion of its own leaves that one pending, and it too
    // must be committed rather than overwritten (and its wait left to commit the new one early).
    while (isPending())
        commitPending();

    m_message = message;
    m_hiddenMemoIds = memoIds;
    m_hiddenConversationIds = conversationIds;
    m_hiddenWikiIds = wikiIds;
    m_commitAction = std::move(commit);
    Q_EMIT changed();
    platform::EventBus::instance().post(events::pendingDeletionsChanged);

    // The wait and the check for cancellation run in one step on this thread: an undo or a new
    // schedule that comes first cancels this call, one that comes later finds nothing pending.
    m_timer = m_calls.callLater(commitDelay, this, [this] {
        m_timer.reset();
        if (isPending())
            commitPending();
    });
}

void UndoableDeletion::undo()
{
    Q_ASSERT(isGuiThread());
    if (!isPending())
        return;
    const bool memosWereHidden = !m_hiddenMemoIds.isEmpty();
    clear();
    auto &bus = platform::EventBus::instance();
    bus.post(events::pendingDeletionsChanged);
    if (memosWereHidden)
        bus.post(events::sourceDeleted, {}, QVariant::fromValue(QStringList{}));
}

void UndoableDeletion::commitNow()
{
    Q_ASSERT(isGuiThread());
    if (isPending())
        commitPending();
}

void UndoableDeletion::clear()
{
    Q_ASSERT(isGuiThread());
    const bool hadFields = m_timer || m_commitAction || m_message || !m_hiddenMemoIds.isEmpty()
                           || !m_hiddenConversationIds.isEmpty() || !m_hiddenWikiIds.isEmpty();
    if (m_timer)
        m_timer->cancel();
    m_timer.reset();
    m_commitAction = nullptr;
    m_message.reset();
    m_hiddenMemoIds.clear();
    m_hiddenConversationIds.clear();
    m_hiddenWikiIds.clear();
    if (hadFields)
        Q_EMIT changed();
}

void UndoableDeletion::holdLibraryMemoIds(const QUuid &holder, const QSet<QString> &ids)
{
    Q_ASSERT(isGuiThread());
    const QSet<QString> before = m_libraryMemoIds.value(holder);
    if (ids.isEmpty())
        m_libraryMemoIds.remove(holder);
    else
        m_libraryMemoIds.insert(holder, ids);
    if (before != ids)
        Q_EMIT changed();
}

QSet<QString> UndoableDeletion::hiddenMemoIds() const
{
    QSet<QString> ids = m_hiddenMemoIds;
    for (const Committing &committing : m_committing)
        ids.unite(committing.memoIds);
    return ids;
}

QSet<QString> UndoableDeletion::hiddenConversationIds() const
{
    QSet<QString> ids = m_hiddenConversationIds;
    for (const Committing &committing : m_committing)
        ids.unite(committing.conversationIds);
    return ids;
}

QSet<QString> UndoableDeletion::hiddenWikiIds() const
{
    QSet<QString> ids = m_hiddenWikiIds;
    for (const Committing &committing : m_committing)
        ids.unite(committing.wikiIds);
    return ids;
}

QSet<QString> UndoableDeletion::pendingMemoIds() const
{
    QSet<QString> ids = hiddenMemoIds();
    for (const QSet<QString> &held : m_libraryMemoIds)
        ids.unite(held);
    return ids;
}

void UndoableDeletion::commitPending()
{
    // Cleared before the commit runs, so a commit that schedules a new deletion keeps it; its ids
    // stay hidden until it is back.
    auto commit = std::move(m_commitAction);
    const quint64 serial = ++m_commitSerial;
    m_committing.append(Committing{serial, m_hiddenMemoIds, m_hiddenConversationIds, m_hiddenWikiIds});
    clear();
    commit([self = QPointer<UndoableDeletion>(this), serial] {
        if (self)
            self->endCommit(serial);
    });
}

void UndoableDeletion::endCommit(quint64 serial)
{
    Q_ASSERT(isGuiThread());
    const qsizetype removed = m_committing.removeIf([serial](const Committing &c) { return c.serial == serial; });
    if (removed == 0)
        return;
    Q_EMIT changed();
    platform::EventBus::instance().post(events::pendingDeletionsChanged);
}

} // namespace quorlin::app
