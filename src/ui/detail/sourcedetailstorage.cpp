/*
 * Reads a memo's row, revisions and note text for its page, away from the GUI thread. Each request
 * pairs a static reader with a callback and goes through run(), and the reader's result is what
 * the callback receives. A failed query is logged and shows up only as a missing value, so callers
 * handle absence rather than errors.
 */
#include "ui/detail/sourcedetailstorage.h"

#include "storage/databasequeue.h"
#include "storage/sourcerepository.h"
#include "storage/sqlconnection.h"

#include <QDebug>

namespace quorlin::ui::detail {

using storage::Source;
using storage::SourceRepository;
using storage::SqlConnection;

SourceDetailStorage::SourceDetailStorage(const SourceRepository &repository, QString sourceId,
                                         std::function<void()> settled)
    : m_repository(repository), m_sourceId(std::move(sourceId)), m_thread(std::move(settled))
{
}

void SourceDetailStorage::readRowThen(std::function<void(std::optional<Source>)> done)
{
    // The job captures the repository pointer and a copy of the id, not this, so it can still run
    // once the page and this object are gone. The repository has to outlive it.
    run([repository = &m_repository, id = m_sourceId] { return readRow(*repository, id); }, std::move(done));
}

void SourceDetailStorage::readStateThen(bool withMarkdown, std::function<void(StoredState)> done)
{
    run([repository = &m_repository, id = m_sourceId,
         withMarkdown] { return readState(*repository, id, withMarkdown); },
        std::move(done));
}

void SourceDetailStorage::detach()
{
    m_thread.close(platform::SerialStore::Close::detach);
}

std::optional<Source> SourceDetailStorage::readRow(const SourceRepository &repository, const QString &id)
{
    auto row = repository.dbQueue().read([&](SqlConnection &db) { return SourceRepository::source(db, id); });
    // A caller cannot tell the failure from the result; only the log has the reason.
    if (!row.ok()) {
        qWarning().noquote() << "[Quorlin] Failed to read memo" << id << ":" << row.error().message();
        return std::nullopt;
    }
    return row.value();
}

SourceDetailStorage::StoredState SourceDetailStorage::readState(const SourceRepository &repository, const QString &id,
                                                                bool withMarkdown)
{
    StoredState state;
    auto revisions = repository.dbQueue().read(
        [&](SqlConnection &db) { return SourceRepository::revisions(db, id, repository.locations().dataRoot()); });
    // A failed read leaves the revisions at their default and does not stop the row from being
    // read.
    if (revisions.ok())
        state.revisions = revisions.value();
    else
        qWarning().noquote() << "[Quorlin] Failed to read the revisions of" << id << ":"
                             << revisions.error().message();
    state.row = readRow(repository, id);
    // The note is loaded through the row just read, so without a row there is no text, even when
    // it was asked for.
    if (withMarkdown && state.row)
        state.markdown = state.row->loadMarkdown(repository.locations());
    return state;
}

} // namespace quorlin::ui::detail
