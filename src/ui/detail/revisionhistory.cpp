/*
 * Lists the versions of a note and puts an older one back or deletes it. The list is computed from
 * LiveMemo on each call, while the fold, the revision waiting for an answer and the last error are
 * kept here. Restoring and deleting both hand the storage two callables: the first works on the
 * repository with captured values and touches no member, the second takes its result and updates
 * the memo and the error. A deletion takes two steps: askDelete, then deletePending or
 * cancelDelete.
 */
#include "ui/detail/revisionhistory.h"

#include "storage/databasequeue.h"
#include "storage/source.h"
#include "storage/sourcenotefiles.h"
#include "storage/sourcerepository.h"
#include "storage/sqlconnection.h"
#include "ui/detail/livememo.h"
#include "ui/detail/sourcedetailstorage.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <utility>

namespace quorlin::ui::detail {

using storage::Source;
using storage::SourceRepository;
using storage::SourceRevision;
using storage::SourceRevisionReason;
using storage::SqlConnection;

QString RevisionHistory::reasonLabel(SourceRevisionReason reason)
{
    switch (reason) {
    case SourceRevisionReason::generation:
        return QStringLiteral("자동 생성");
    case SourceRevisionReason::edit:
        return QStringLiteral("직접 편집");
    case SourceRevisionReason::restore:
        return QStringLiteral("되돌리기");
    }
    // Reached only by a value outside the three enumerators; the label is then a null string.
    return {};
}

RevisionHistory::RevisionHistory(SourceDetailStorage &storage, LiveMemo &memo, const SourceDetailQueue &queue,
                                 std::function<void()> changed)
    : m_storage(storage), m_memo(memo), m_queue(queue), m_changed(std::move(changed))
{
}

QList<RevisionHistory::Entry> RevisionHistory::entries() const
{
    QList<Entry> entries;
    for (const SourceRevision &revision : m_memo.revisions())
        entries.append({revision.id, revision.version, reasonLabel(revision.reason), revision.createdAt, false,
                        revision});
    // The present note is not among the revisions, so its row is added here, without a revision
    // that could be restored or deleted.
    entries.append({QStringLiteral("current"), m_memo.currentVersion(), reasonLabel(m_memo.currentReason()),
                    m_memo.markdownUpdatedAt(), true, std::nullopt});
    // The present note need not have the highest version, since a restore gives it back an old
    // one: with 5 present and 4 and 3 as revisions, restoring 3 leaves the rows 5, 4, 3 with the
    // last one current. Rows of equal version keep the order they were appended in, so the present
    // note follows a revision of the same number.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry &a, const Entry &b) { return a.version > b.version; });
    return entries;
}

void RevisionHistory::toggle()
{
    m_isShown = !m_isShown;
    m_changed();
}

void RevisionHistory::restore(const SourceRevision &revision)
{
    struct Restored {
        std::optional<Source> row;
        std::optional<QString> error; // shown as it is
        std::optional<QString> markdown;
        std::optional<StoredMemoState> state; // read again after the attempt, when it got that far
    };
    // The revision is captured by value because the parameter is a reference to something the
    // caller may drop before the work is done.
    m_storage.run(
        [repository = &m_storage.repository(), id = m_storage.sourceId(), revision] {
            Restored restored;
            restored.row = SourceDetailStorage::readRow(*repository, id);
            if (!restored.row) {
                restored.error = restoreUnreadableText;
                return restored;
            }
            // snapshotPath is resolved against the data root; QDir::filePath would leave an
            // absolute path as it is.
            QFile snapshot(QDir(repository->locations().dataRoot()).filePath(revision.snapshotPath));
            if (!snapshot.open(QIODevice::ReadOnly)) {
                restored.error = snapshotMissingText;
                restored.state = SourceDetailStorage::readState(*repository, id, false);
                return restored;
            }
            // The whole snapshot is in memory and its file closed before the note is written and
            // the revision it belongs to is deleted further down.
            const QString text = QString::fromUtf8(snapshot.readAll());
            snapshot.close();
            Source &row = *restored.row;
            const storage::SourceNoteFiles files(*repository);
            // The restored text takes the revision's own version, reason and time; the present
            // note becomes a revision on the way.
            auto written = files.writeMarkdown(text, row, revision.reason, revision.version, revision.createdAt);
            std::optional<QString> failure;
            if (!written.ok()) {
                failure = written.error().description();
            } else {
                row.markdownEdited = true;
                // The write works on a copy, so row takes over the result only once the write has
                // succeeded.
                Source stored = row;
                auto marked = repository->dbQueue().write(
                    [&](SqlConnection &db) { SourceRepository::saveProcessed(db, stored); });
                if (!marked.ok()) {
                    failure = marked.error().description();
                } else {
                    row = stored;
                    // The restored version is the present note now; with its revision left in
                    // place the history would list that version twice. This comes last, so a
                    // failure in an earlier step leaves the revision there for another try.
                    auto removed = files.deleteRevision(revision);
                    if (!removed.ok())
                        failure = removed.error().description();
                }
            }
            if (failure) {
                restored.error = QStringLiteral("되돌리지 못했어요: ") + *failure;
                return restored;
            }
            restored.markdown = row.loadMarkdown(repository->locations());
            restored.state = SourceDetailStorage::readState(*repository, id, false);
            return restored;
        },
        [this](Restored restored) {
            // Taken before the error is looked at, because a missing snapshot file brings both: an
            // error to show and a freshly read state.
            if (restored.state)
                m_memo.takeState(*restored.state);
            if (restored.error) {
                m_restoreError = restored.error;
                return;
            }
            // From here on row has a value, since a row that could not be read came with an error
            // and returned above.
            m_restoreError.reset();
            m_memo.setMarkdownText(restored.markdown);
            m_memo.setMarkdownUpdatedAt(restored.row->markdownUpdatedAt);
            m_memo.setNoteManuallyEdited(restored.row->markdownEdited);
            requestReindex(m_queue, m_storage.sourceId());
        });
}

void RevisionHistory::askDelete(const SourceRevision &revision)
{
    m_pendingDelete = revision;
    m_changed();
}

void RevisionHistory::cancelDelete()
{
    m_pendingDelete.reset();
    m_changed();
}

void RevisionHistory::deletePending()
{
    if (m_pendingDelete) {
        // Copied out first, as reset() destroys the revision that a reference into the optional
        // would point to.
        const SourceRevision revision = *m_pendingDelete;
        m_pendingDelete.reset();
        deleteRevision(revision);
    }
    m_pendingDelete.reset();
    m_changed();
}

// Shares m_restoreError with restore: a failure replaces the message shown, a success clears it.
// The state is read again in both cases, so the memo's list follows what is stored even after a
// failed attempt.
void RevisionHistory::deleteRevision(const SourceRevision &revision)
{
    m_storage.run(
        [repository = &m_storage.repository(), id = m_storage.sourceId(), revision] {
            auto removed = storage::SourceNoteFiles(*repository).deleteRevision(revision);
            std::optional<QString> failure;
            if (!removed.ok())
                failure = QStringLiteral("지우지 못했어요: ") + removed.error().description();
            return std::pair(failure, SourceDetailStorage::readState(*repository, id, false));
        },
        [this](std::pair<std::optional<QString>, StoredMemoState> done) {
            m_restoreError = done.first;
            m_memo.takeState(done.second);
        });
}

} // namespace quorlin::ui::detail
