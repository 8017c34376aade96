// The note file of a memo and its revisions: writing, versioning, pruning, checkbox toggles and
// removing a deleted memo's files. Each database step is its own read or write on the queue;
// the file step always comes before the rows that point at it.

#include "storage/sourcerepository.h"

#include "markdown/markdowntext.h"
#include "storage/databasequeue.h"
#include "storage/filenames.h"
#include "storage/markdownfiles.h"
#include "storage/recordrow.h"
#include "storage/revisionfiles.h"
#include "storage/sourceidattribute.h"

#include <QDir>
#include <QFileInfo>

namespace quorlin::storage {

namespace {

// Puts a file back as it was before a write whose rows could not follow. A new file goes; a
// file rewritten in place gets its previous text back (when that was readable, else the new
// text stays rather than losing the note altogether).
void undoFileWrite(const QString &file, bool inPlace, const std::optional<QString> &previousText,
                   const QString &sourceId)
{
    if (!inPlace) {
        removeFileQuietly(file);
        return;
    }
    if (previousText && writeTextFileAtomically(file, *previousText).ok())
        setSourceIdAttribute(sourceId, file);
}

} // namespace

Result<void, StorageError> SourceRepository::writeMarkdown(const QString &text, Source &source,
                                                           SourceRevisionReason reason,
                                                           std::optional<qint64> version,
                                                           std::optional<QDateTime> updatedAt) const
{
    if (auto folders = m_locations.ensureFolders(); !folders)
        return fail(StorageError::file(m_locations.dataRoot(), folders.error()));

    const std::optional<Source> stored =
        m_queue->read([&](SqlConnection &db) { return SourceRepository::source(db, source.id); })
            .valueOr(std::nullopt);
    const Source &base = stored ? *stored : source;
    const SourceRevisionReason previousReason = base.markdownReason;
    const std::optional<QDateTime> previousTime =
        stored && stored->markdownUpdatedAt ? stored->markdownUpdatedAt : source.markdownUpdatedAt;
    const qint64 previousVersion = base.markdownVersion;
    // Another memo's note at the recorded place is neither this note's text nor its file: it is
    // not snapshotted, not rewritten in place and not removed; this note takes a free name.
    const bool recordedFileIsOwn =
        base.markdownPath
        && !carriesOtherSourceId(m_locations.resolve(*base.markdownPath), source.id);
    const std::optional<QString> previousText =
        recordedFileIsOwn ? base.loadMarkdown(m_locations) : std::nullopt;

    // The caller's value changes only once everything it describes is stored.
    Source value = source;

    if (previousText && sameMarkdownText(*previousText, text)) {
        value.markdownReason = reason;
        value.markdownVersion = previousVersion;
        auto saved = m_queue->write([&](SqlConnection &db) { saveProcessed(db, value); });
        if (!saved)
            return fail(StorageError(saved.error()));
        source = value;
        return {};
    }

    if (previousText && !previousText->isEmpty()) {
        const QString folder = QDir(m_locations.noteRevisionsDirectory()).filePath(source.id);
        auto snapshot = writeRevisionSnapshot(folder, *previousText);
        if (!snapshot)
            return fail(snapshot.error());
        SourceRevision revision;
        revision.id = snapshot->id;
        revision.sourceId = source.id;
        revision.snapshotPath = m_locations.storedPath(snapshot->path);
        revision.version = previousVersion;
        revision.reason = previousReason;
        revision.title = source.title;
        revision.createdAt = previousTime.value_or(recordrow::now());
        auto inserted = m_queue->write([&](SqlConnection &db) { revision.insert(db); });
        if (!inserted)
            return fail(StorageError(inserted.error()));
    }

    // The folder the user filed the memo in wins over the caller's value.
    const std::optional<QString> folderPath = base.folder;
    const std::optional<QString> oldFile =
        recordedFileIsOwn ? std::optional(QDir::cleanPath(m_locations.resolve(*base.markdownPath)))
                          : std::nullopt;
    const QString targetFolder = m_locations.notesFolder(folderPath.value_or(QString()));
    if (!QDir().mkpath(targetFolder))
        return fail(StorageError::file(targetFolder, QStringLiteral("cannot create the folder")));

    QString file;
    if (const auto name = cleanFolderName(source.title.value_or(QString()))) {
        file = pickFreeMarkdownFile(targetFolder, *name, oldFile.value_or(QString()));
    } else {
        file = QDir::cleanPath(QDir(targetFolder).filePath(source.id + QStringLiteral(".md")));
        // The id's own name is taken as it is, unless another memo's note has come to lie there.
        if (carriesOtherSourceId(file, source.id))
            file = pickFreeMarkdownFile(targetFolder, source.id);
    }
    const bool inPlace = oldFile && *oldFile == file;

    if (auto written = writeTextFileAtomically(file, text); !written)
        return fail(written.error());
    setSourceIdAttribute(source.id, file);

    value.markdownPath = m_locations.storedPath(file);
    value.folder = folderPath;
    value.markdownStatus = MarkdownStatus::completed;
    value.markdownUpdatedAt = updatedAt ? *updatedAt : recordrow::now();
    value.markdownReason = reason;
    if (version) {
        value.markdownVersion = *version;
    } else {
        auto next = nextVersion(source.id, previousVersion);
        if (!next) {
            undoFileWrite(file, inPlace, previousText, source.id);
            return fail(StorageError(next.error()));
        }
        value.markdownVersion = next.value();
    }

    // Both row updates in one write: the row either points at the new file with its new
    // version, or stays exactly as it was.
    auto saved = m_queue->write([&](SqlConnection &db) {
        saveProcessed(db, value);
        updatePlacement(db, value.id, value.markdownPath, value.folder);
    });
    if (!saved) {
        undoFileWrite(file, inPlace, previousText, source.id);
        return fail(StorageError(saved.error()));
    }
    source = value;

    if (oldFile && !inPlace)
        removeFileQuietly(*oldFile);

    if (auto pruned = pruneRevisions(source.id); !pruned)
        return fail(StorageError(pruned.error()));
    return {};
}

Result<qint64, DatabaseError> SourceRepository::nextVersion(const QString &sourceId,
                                                            qint64 current) const
{
    return m_queue->read([&](SqlConnection &db) {
        qint64 highest = qMax<qint64>(current, 0);
        for (const SourceRevision &revision : revisions(db, sourceId))
            highest = qMax(highest, revision.version);
        return highest + 1;
    });
}

Result<void, DatabaseError> SourceRepository::pruneRevisions(const QString &sourceId) const
{
    auto listed = m_queue->read([&](SqlConnection &db) { return revisions(db, sourceId); });
    if (!listed)
        return fail(listed.error());
    QList<RevisionFile> files;
    for (const SourceRevision &revision : listed.value())
        files.append({revision.id, revision.snapshotPath});
    return pruneRevisionFiles(*m_queue, m_locations, SourceRevision::tableName, files);
}

Result<void, DatabaseError> SourceRepository::deleteRevision(const SourceRevision &revision) const
{
    return deleteRevisionFile(*m_queue, m_locations, SourceRevision::tableName,
                              {revision.id, revision.snapshotPath});
}

Result<bool, StorageError> SourceRepository::applyCheckboxToggle(const QString &text,
                                                                 Source &source) const
{
    if (!source.markdownPath)
        return false;
    const std::optional<QString> current = readUtf8File(m_locations.resolve(*source.markdownPath));
    if (!current || !markdown::isCheckboxOnlyChange(*current, text))
        return false;

    const std::optional<Source> stored =
        m_queue->read([&](SqlConnection &db) { return SourceRepository::source(db, source.id); })
            .valueOr(std::nullopt);
    const QString target = m_locations.resolve(
        stored && stored->markdownPath ? *stored->markdownPath : *source.markdownPath);
    if (carriesOtherSourceId(target, source.id))
        return false;
    const bool existed = QFileInfo::exists(target);
    const std::optional<QString> previousText = readUtf8File(target);

    if (auto written = writeTextFileAtomically(target, text); !written)
        return fail(written.error());
    setSourceIdAttribute(source.id, target);

    // Ticking a box is no new version: no revision, and version, reason and status stay.
    Source value = source;
    value.markdownUpdatedAt = recordrow::now();
    auto saved = m_queue->write([&](SqlConnection &db) { saveProcessed(db, value); });
    if (!saved) {
        undoFileWrite(target, existed, previousText, source.id);
        return fail(StorageError(saved.error()));
    }
    source = value;
    return true;
}

void SourceRepository::removeFiles(const Source &source) const
{
    for (const auto *path :
         {&source.screenshotPath, &source.filePath, &source.audioPath, &source.markdownPath}) {
        if (!*path)
            continue;
        const QString file = m_locations.resolve(**path);
        // The note path may name another memo's note by now (this one's file was gone).
        if (path == &source.markdownPath && carriesOtherSourceId(file, source.id))
            continue;
        removeFileQuietly(file);
    }
}

} // namespace quorlin::storage
