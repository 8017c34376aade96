#pragma once

#include "platform/delayedcalls.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quorlin::app {

// Deletion of memos, conversations and wiki pages with a chance to undo. A deletion shows as
// done at once (its ids are hidden from every list and the undo notice shows), and the caller's
// real deletion (the commit action) runs 6 s later, unless it is undone first, another deletion
// is scheduled (which commits this one at once) or the application quits (its step of the quit commits).
//
// States:
//   idle     all fields empty                    schedule() → pending
//   pending  message, hidden ids, commit, timer   wait ends, commitNow(), schedule() → committed;
//                                                 undo() → abandoned
// At most one deletion is pending. In every path that commits, the fields are cleared before the
// commit action runs, so a commit action that schedules a new deletion keeps it pending. A commit
// whose storage work runs on a worker (OffThreadCommit) keeps its ids hidden until it says it is
// back, so no list shows the rows again while they are being deleted; any number may be back
// late, each on its own.
//
// Events (EventBus): "pendingDeletionsChanged" after every commit (once it is back), after new
// ids were hidden and
// after an undo; after an undo that brought memos back, also "sourceDeleted" with an empty
// QStringList object (observers refresh without closing any tab).
//
// One per process, owned by AppState and handed to the screens that delete. GUI thread only
// (asserted).
class UndoableDeletion : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds commitDelay{6000};

    // Waits on calls. Commits a pending deletion when the application is about to quit (when a
    // QCoreApplication exists at construction).
    explicit UndoableDeletion(platform::DelayedCalls &calls = platform::DelayedCalls::system(),
                              QObject *parent = nullptr);
    ~UndoableDeletion() override;

    // A commit action that starts the deletion's storage work on a worker and calls committed
    // on the GUI thread once that work is back, whatever its outcome.
    using OffThreadCommit = std::function<void(std::function<void()> committed)>;

    // The undo notice's text; absent when nothing is pending.
    const std::optional<QString> &message() const { return m_message; }
    // The ids of the pending deletion and of the commits not yet back.
    QSet<QString> hiddenMemoIds() const;
    QSet<QString> hiddenConversationIds() const;
    QSet<QString> hiddenWikiIds() const;
    // Whether a deletion is pending (its commit action is held).
    bool isPending() const { return static_cast<bool>(m_commitAction); }

    // A memo library keeps its own deletion with its own undo banner; while it waits, its memo
    // ids are held here under the screen's holder key (an empty set lets go), so that every
    // list hides them as it hides the shared deletion's. Holding neither commits nor undoes
    // anything, and clear() leaves the held ids alone.
    void holdLibraryMemoIds(const QUuid &holder, const QSet<QString> &ids);
    // Every memo whose deletion waits for its undo: the shared deletion's hidden ids and those
    // every library holds. The one set the sidebar, the libraries, the palette and the tabs
    // leave out.
    QSet<QString> pendingMemoIds() const;

    // Commits any earlier pending deletion, then hides the ids (empty sets for kinds not
    // deleted) and starts the 6 s wait for commit. commit must not be empty.
    void schedule(const QString &message, const QSet<QString> &memoIds,
                  const QSet<QString> &conversationIds, const QSet<QString> &wikiIds,
                  std::function<void()> commit);
    // The same with a commit whose work runs on a worker: the ids stay hidden until committed
    // is called, and "pendingDeletionsChanged" follows then.
    void schedule(const QString &message, const QSet<QString> &memoIds,
                  const QSet<QString> &conversationIds, const QSet<QString> &wikiIds,
                  OffThreadCommit commit);
    // Abandons the pending deletion without running its commit. Nothing when none is pending.
    void undo();
    // Runs the pending deletion now. Nothing when none is pending.
    void commitNow();
    // Cancels the wait and empties every field without running or announcing anything.
    void clear();

Q_SIGNALS:
    // The fields changed (views showing the notice or filtering by the hidden ids redraw).
    void changed();

private:
    // The ids of one commit not yet back.
    struct Committing {
        quint64 serial = 0;
        QSet<QString> memoIds;
        QSet<QString> conversationIds;
        QSet<QString> wikiIds;
    };

    // Clears and runs the kept commit action; its end announces. Requires a pending deletion.
    void commitPending();
    // A commit is back: its ids show no more as hidden, and it is announced.
    void endCommit(quint64 serial);

    platform::DelayedCalls &m_calls;
    std::optional<QString> m_message;
    QSet<QString> m_hiddenMemoIds;
    QSet<QString> m_hiddenConversationIds;
    QSet<QString> m_hiddenWikiIds;
    QHash<QUuid, QSet<QString>> m_libraryMemoIds;
    OffThreadCommit m_commitAction;
    QList<Committing> m_committing;
    quint64 m_commitSerial = 0;
    std::shared_ptr<platform::DelayedCalls::Call> m_timer;
};

} // namespace quorlin::app
