#pragma once

#include "storage/sourcerevision.h"
#include "ui/detail/sourcedetailqueue.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace quorlin::ui::detail {

class LiveMemo;
class SourceDetailStorage;

// The memo page's revision history of the note: the list of the revisions and the present note,
// its fold, restoring a revision and deleting one after the page asked. The revisions themselves
// are what the page last read (LiveMemo).
//
// Threads: GUI thread only. Restores and deletions go through the page's storage.
class RevisionHistory {
public:
    static inline const QString snapshotMissingText = QStringLiteral("스냅샷 파일을 찾을 수 없어요.");
    static inline const QString restoreUnreadableText = QStringLiteral("메모를 불러오지 못했어요.");

    // One row of the history.
    struct Entry {
        QString id; // the revision's id; "current" for the present note
        qint64 version = 1;
        QString label;
        std::optional<QDateTime> date;
        bool isCurrent = false;
        std::optional<storage::SourceRevision> revision;
    };

    static QString reasonLabel(storage::SourceRevisionReason reason);

    // Every argument must outlive this; changed is called where the history's state changed
    // outside a storage call.
    RevisionHistory(SourceDetailStorage &storage, LiveMemo &memo, const SourceDetailQueue &queue,
                    std::function<void()> changed);
    RevisionHistory(const RevisionHistory &) = delete;
    RevisionHistory &operator=(const RevisionHistory &) = delete;

    // The revisions and the present note, higher versions first (stable).
    QList<Entry> entries() const;
    bool isShown() const { return m_isShown; }
    const std::optional<storage::SourceRevision> &pendingDelete() const { return m_pendingDelete; }
    // The failure of the last restore or deletion, as shown; none after a good one.
    const std::optional<QString> &restoreError() const { return m_restoreError; }

    void toggle();
    // Makes revision the present note again, with its own version, reason and time; the present
    // note becomes a revision on the way.
    void restore(const storage::SourceRevision &revision);
    void askDelete(const storage::SourceRevision &revision);
    void cancelDelete();
    void deletePending();

private:
    void deleteRevision(const storage::SourceRevision &revision);

    SourceDetailStorage &m_storage;
    LiveMemo &m_memo;
    const SourceDetailQueue &m_queue;
    std::function<void()> m_changed;

    bool m_isShown = false;
    std::optional<storage::SourceRevision> m_pendingDelete;
    std::optional<QString> m_restoreError;
};

} // namespace quorlin::ui::detail
