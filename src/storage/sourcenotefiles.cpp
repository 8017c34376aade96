#include "storage/sourcenotefiles.h"

#include "storage/sourcerepository.h"

#include "markdown/markdowntext.h"
#include "platform/log.h"
#include "storage/databasequeue.h"
#include "storage/filenames.h"
#include "storage/markdownfiles.h"
#include "storage/notefilewriter.h"
#include "storage/recordrow.h"
#include "storage/revisionfiles.h"
#include "storage/sourceidattribute.h"
#include "storage/wikirepository.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <condition_variable>
#include <mutex>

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

// Held while one memo's note is written: the page's hand edit and the queue's note run on
// different threads, and a file written between the other's check and its row would be lost.
class OneWriterOf {
public:
    explicit OneWriterOf(QString id) : m_id(std::move(id))
    {
        std::unique_lock lock(mutex());
        turn().wait(lock, [this] { return !writing().contains(m_id); });
        writing().insert(m_id);
    }
    ~OneWriterOf()
    {
        {
            std::lock_guard lock(mutex());
            writing().remove(m_id);
        }
        turn().notify_all();
    }
    OneWriterOf(const OneWriterOf &) = delete;
    OneWriterOf &operator=(const OneWriterOf &) = delete;

private:
    static std::mutex &mutex()
    {
        static std::mutex m;
        return m;
    }
    static std::condition_variable &turn()
    {
        static std::condition_variable c;
        return c;
    }
    static QSet<QString> &writing() // guarded by mutex()
    {
        static QSet<QString> ids;
        return ids;
    }

    QString m_id;
};

} // namespace

SourceNoteFiles::SourceNoteFiles(const SourceRepository &repository)
    : m_dbQueue(&repository.dbQueue()), m_locations(repository.locations())
{
}

Result<void, StorageError> SourceNoteFiles::writeMarkdown(const QString &text, Source &source,
                                                           SourceRevisionReason reason,
                                                           std::optional<qint64> version,
                                                           std::optional<QDateTime> updatedAt) const
{
    return write(text, source, reason, version, updatedAt, {}, nullptr);
}

Result<bool, StorageError> SourceNoteFiles::writeMarkdownUnless(
    const QString &text, Source &source, SourceRevisionReason reason,
    const std::function<bool(SqlConnection &)> &keepStored) const
{
    bool kept = false;
    auto written = write(text, source, reason, std::nullopt, std::nullopt, keepStored, &kept);
    if (kept)
        return false;
    if (!written)
        return fail(written.error());
    return true;
}

Result<void, StorageError> SourceNoteFiles::write(const QString &text, Source &source, SourceRevisionReason reason,
                                                  std::optional<qint64> version,
                                                  std::optional<QDateTime> updatedAt,
                                                  const std::function<bool(SqlConnection &)> &keepStored,
                                                  bool *kept) const
{
    const OneWriterOf writer(source.id);
    // The caller's value changes only once everything it describes is stored.
    Source value = source;
    std::optional<Source> stored;
    // Aborts the read or write it runs in, which leaves the file and the row as they were.
    const auto refuseIfKept = [&](SqlConnection &db) {
        if (keepStored && keepStored(db)) {
            *kept = true;
            throw DatabaseError::notFound(QStringLiteral("the stored note of %1 is kept").arg(source.id));
        }
    };

    NoteFileWriter::Policy policy(noteRevisionTable, source.id, version);
    policy.readStored = [&](SqlConnection &db) {
        refuseIfKept(db);
        stored = SourceRepository::source(db, source.id);
        const Source &base = stored ? *stored : source;
        NoteFileWriter::StoredFile file;
        file.hasRow = stored.has_value();
        file.version = base.markdownVersion;
        file.writtenAt = stored && stored->markdownUpdatedAt ? stored->markdownUpdatedAt
                                                             : source.markdownUpdatedAt;
        // Another memo's note at the recorded place is neither this note's text nor its file: it
        // is not snapshotted, not rewritten in place and not removed; this note takes a free name.
        if (base.markdownPath) {
            const QString path = QDir::cleanPath(m_locations.resolve(*base.markdownPath));
            if (!carriesOtherSourceId(path, source.id))
                file.file = path;
        }
        return file;
    };
    policy.saveSameText = [&](SqlConnection &db, const NoteFileWriter::StoredFile &file) {
        refuseIfKept(db);
        value.markdownReason = reason;
        value.markdownVersion = file.version;
        SourceRepository::saveProcessed(db, value);
    };
    policy.revisionFolder = [&]() -> Result<QString, StorageError> {
        return QDir(m_locations.noteRevisionsDirectory()).filePath(source.id);
    };
    policy.insertRevision = [&](SqlConnection &db, const NoteFileWriter::Snapshot &snapshot) {
        SourceRevision{.id = snapshot.id, .sourceId = source.id, .snapshotPath = snapshot.path,
                       .version = snapshot.version,
                       .reason = (stored ? *stored : source).markdownReason, .title = source.title,
                       .createdAt = snapshot.createdAt}
            .insert(db);
    };
    policy.chooseFile = [&](const NoteFileWriter::StoredFile &file) -> Result<QString, StorageError> {
        // The folder the user filed the memo in wins over the caller's value.
        const QString targetFolder =
            m_locations.notesFolder((stored ? stored->folder : source.folder).value_or(QString()));
        if (!QDir().mkpath(targetFolder))
            return fail(StorageError::file(targetFolder, QStringLiteral("cannot create the folder")));
        if (const auto name = cleanFolderName(source.title.value_or(QString())))
            return pickFreeMarkdownFile(targetFolder, *name, file.file.value_or(QString()));
        const QString named = QDir::cleanPath(QDir(targetFolder).filePath(source.id + QStringLiteral(".md")));
        // The id's own name is taken as it is, unless another memo's note has come to lie there.
        if (carriesOtherSourceId(named, source.id))
            return pickFreeMarkdownFile(targetFolder, source.id);
        return named;
    };
    policy.tagFile = [&](const QString &file) { setSourceIdAttribute(source.id, file); };
    policy.saveRow = [&](SqlConnection &db, const QString &file, qint64 newVersion) {
        refuseIfKept(db);
        value.markdownPath = m_locations.storedPath(file);
        value.folder = stored ? stored->folder : source.folder;
        value.markdownStatus = MarkdownStatus::completed;
        value.markdownUpdatedAt = updatedAt ? *updatedAt : recordrow::now();
        value.markdownReason = reason;
        value.markdownVersion = newVersion;
        // Both row updates in one write: the row either points at the new file with its new
        // version, or stays exactly as it was.
        SourceRepository::saveProcessed(db, value);
        SourceRepository::updatePlacement(db, value.id, value.markdownPath, value.folder);
    };
    Source committed = source;
    policy.rowSaved = [&] { committed = value; };

    Result<void, StorageError> written = NoteFileWriter(*m_dbQueue, m_locations).write(text, policy);
    // The rows may be stored although the pruning after them failed.
    source = committed;
    return written;
}

Result<void, DatabaseError> SourceNoteFiles::deleteRevision(const SourceRevision &revision) const
{
    return deleteRevisionFile(*m_dbQueue, m_locations, noteRevisionTable.name,
                              {revision.id, revision.snapshotPath});
}

Result<bool, StorageError> SourceNoteFiles::applyCheckboxToggle(const QString &text,
                                                                 Source &source) const
{
    if (!source.markdownPath)
        return false;
    const std::optional<QString> current = readUtf8File(m_locations.resolve(*source.markdownPath));
    if (!current || !markdown::isCheckboxOnlyChange(*current, text))
        return false;

    // A failed read is no answer: the toggle is not written over a row that may have moved.
    auto read = m_dbQueue->read([&](SqlConnection &db) { return SourceRepository::source(db, source.id); });
    if (!read)
        return fail(StorageError(read.error()));
    const std::optional<Source> &stored = read.value();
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
    auto saved = m_dbQueue->write([&](SqlConnection &db) { SourceRepository::saveProcessed(db, value); });
    if (!saved) {
        undoFileWrite(target, existed, previousText, source.id);
        return fail(StorageError(saved.error()));
    }
    source = value;
    return true;
}

void SourceNoteFiles::removeFiles(const Source &source) const
{
    for (const auto *path :
         {&source.screenshotPath, &source.filePath, &source.audioPath, &source.markdownPath}) {
        if (!*path)
            continue;
        const std::optional<QString> file = insideDataRoot(**path, source.id);
        // The note path may name another memo's note by now (this one's file was gone).
        if (!file || (path == &source.markdownPath && carriesOtherSourceId(*file, source.id)))
            continue;
        removeFileQuietly(*file);
    }
}

std::optional<QString> SourceNoteFiles::insideDataRoot(const QString &storedPath, const QString &sourceId) const
{
    // A row may name a file outside the data folder (stored so, or put there by another
    // program): that file is not the memo's to remove.
    std::optional<QString> file = m_locations.resolveInside(storedPath);
    if (!file && somethingExistsAt(m_locations.resolve(storedPath)))
        logWarning(QStringLiteral("Left %1 of memo %2 in place: it is outside the data folder").arg(storedPath, sourceId));
    return file;
}

Result<std::optional<QStringList>, DatabaseError> SourceNoteFiles::deleteMemo(const QString &sourceId) const
{
    struct Current {
        std::optional<Source> row;
        QList<SourceRevision> revisions;
        QStringList wikiIds;
    };
    auto current = m_dbQueue->read([&](SqlConnection &db) {
        return Current{SourceRepository::source(db, sourceId),
                       SourceRepository::revisions(db, sourceId, m_locations.dataRoot()),
                       WikiRepository::wikiIds(db, sourceId)};
    });
    if (!current)
        return fail(current.error());
    if (!current->row)
        return std::optional<QStringList>();
    auto deleted = m_dbQueue->write([&](SqlConnection &db) { SourceRepository::deleteRow(db, sourceId); });
    if (!deleted)
        return fail(deleted.error());
    removeFiles(*current->row);
    for (const SourceRevision &revision : current->revisions) {
        if (!revision.snapshotPath.isEmpty())
            if (const std::optional<QString> file = insideDataRoot(revision.snapshotPath, sourceId))
                removeFileQuietly(*file);
    }
    return std::optional<QStringList>(current->wikiIds);
}

} // namespace quorlin::storage
