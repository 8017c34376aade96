#include "storage/sourcerenaming.h"

#include "storage/sourcerepository.h"

#include "markdown/markdowntext.h"
#include "platform/log.h"
#include "storage/databasequeue.h"
#include "storage/filenames.h"
#include "storage/markdownfiles.h"
#include "storage/notefilewriter.h"
#include "storage/sourceidattribute.h"

#include <QDir>
#include <QFileInfo>

namespace quorlin::storage {

SourceRenaming::SourceRenaming(const SourceRepository &repository)
    : m_dbQueue(&repository.dbQueue()), m_locations(repository.locations())
{
}

Result<std::optional<Source>, DatabaseError> SourceRenaming::rename(const QString &id,
                                                                      const QString &newTitle) const
{
    const QString title = newTitle.trimmed();
    if (title.isEmpty())
        return std::optional<Source>();

    // Read and written in one call: a save let in between (the queue lets a call of higher
    // priority go first) would otherwise be overwritten with the text read before it.
    auto updated = m_dbQueue->write([&](SqlConnection &db) -> std::optional<Source> {
        std::optional<Source> row = SourceRepository::source(db, id);
        if (!row)
            return std::nullopt;
        // Only a quick memo's text is the user's own writing with the title as its heading; of
        // it the rename changes that heading line alone, in the text stored now.
        std::optional<QString> heading;
        if (row->type == SourceType::note && row->content)
            heading = markdown::replaceTitleHeading(*row->content, title);
        if (heading && *heading != *row->content) {
            db.execute(QStringLiteral("UPDATE source SET title = ?, title_edited = 1, content = ? WHERE id = ?"),
                       {title, *heading, id});
            row->content = *heading;
        } else {
            db.execute(QStringLiteral("UPDATE source SET title = ?, title_edited = 1 WHERE id = ?"), {title, id});
        }
        row->title = title;
        row->titleEdited = true;
        return row;
    });
    if (!updated)
        return fail(updated.error());
    if (!updated.value())
        return std::optional<Source>();
    Source value = *updated.value();

    renameMarkdownFile(value);
    return std::optional<Source>(value);
}

SourceRenaming::RenameOutcome SourceRenaming::renameNoteFile(Source &source,
                                                                 const QString &failureMessage) const
{
    if (!source.markdownPath)
        return RenameOutcome::skipped;
    const QString oldFile = QDir::cleanPath(m_locations.resolve(*source.markdownPath));
    // Another memo's note at the recorded place is not this memo's file to rename.
    if (!QFileInfo::exists(oldFile) || carriesOtherSourceId(oldFile, source.id))
        return RenameOutcome::skipped;
    const auto name = cleanFolderName(source.title.value_or(QString()));
    if (!name)
        return RenameOutcome::skipped;
    const QString newFile = pickFreeMarkdownFile(QFileInfo(oldFile).path(), *name, oldFile);
    if (newFile == oldFile)
        return RenameOutcome::skipped;
    const auto text = readUtf8File(oldFile);
    if (!text)
        return RenameOutcome::skipped;

    const QString newPath = m_locations.storedPath(newFile);
    auto moved = NoteFileWriter(*m_dbQueue, m_locations)
                     .relocate(
                         oldFile, newFile,
                         [&](const QString &file) { setSourceIdAttribute(source.id, file); },
                         [&](SqlConnection &db) {
                             SourceRepository::updatePlacement(db, source.id, newPath, source.folder);
                         });
    if (!moved) {
        logWarning(failureMessage + source.id + QStringLiteral(": ") + moved.error().description());
        return RenameOutcome::failed;
    }
    // Only now that the row points at it does the value carry the new path.
    source.markdownPath = newPath;
    return RenameOutcome::renamed;
}

void SourceRenaming::renameMarkdownFile(Source &source) const
{
    renameNoteFile(source, QStringLiteral("Rename file failed for "));
}

void SourceRenaming::renameFilesByTitle(const SourcePages::IsCancelled &isCancelled) const
{
    int renamed = 0;
    SourcePages::walkPlacements(*m_dbQueue, isCancelled, [&](const QList<SourcePlacement> &page) {
        for (const SourcePlacement &placement : page) {
            // The rename reads only these fields of the memo.
            Source source;
            source.id = placement.id;
            source.title = placement.title;
            source.markdownPath = placement.markdownPath;
            source.folder = placement.folder;
            if (renameNoteFile(source, QStringLiteral("Rename failed for ")) == RenameOutcome::renamed)
                ++renamed;
        }
    });
    if (renamed > 0)
        logInfo(QStringLiteral("Renamed %1 note file(s) by title").arg(renamed));
}

} // namespace quorlin::storage
