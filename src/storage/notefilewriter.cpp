#include "storage/notefilewriter.h"

#include "platform/filemoves.h"
#include "platform/utf8.h"
#include "storage/databasequeue.h"
#include "storage/recordrow.h"

#include <QDir>
#include <QFileInfo>

namespace quorlin::storage {

namespace {

// The text being replaced: its UTF-8 text, or only its bytes when it is not UTF-8.
struct OldContent {
    std::optional<QByteArray> bytes;
    std::optional<QString> text;
};

OldContent readOldContent(const std::optional<QString> &file)
{
    OldContent old;
    if (!file)
        return old;
    old.bytes = readFileBytes(*file);
    if (old.bytes)
        old.text = platform::decodeUtf8Strict(*old.bytes);
    return old;
}

} // namespace

Result<void, StorageError> NoteFileWriter::write(const QString &text, const Policy &policy) const
{
    if (auto folders = m_locations.ensureFolders(); !folders)
        return fail(StorageError::file(m_locations.dataRoot(), folders.error()));

    // 1. A read that fails is not "no row": writing on would put the caller's old copy over
    // columns others changed, or bring a deleted record back.
    auto read = m_dbQueue->read([&](SqlConnection &db) { return policy.readStored(db); });
    if (!read)
        return fail(StorageError(read.error()));
    const StoredFile stored = read.value();
    const OldContent old = readOldContent(stored.file);

    // 2.
    if (old.text && sameMarkdownText(*old.text, text)) {
        auto saved = m_dbQueue->write([&](SqlConnection &db) { policy.saveSameText(db, stored); });
        if (!saved)
            return fail(StorageError(saved.error()));
        if (policy.rowSaved)
            policy.rowSaved();
        return {};
    }

    // 3. Bytes that are not UTF-8 are kept as they are: they are another editor's text.
    const OldContent unknownOwner = readOldContent(stored.unknownOwnerFile);
    const bool keepUnknownOwner = !stored.file && unknownOwner.bytes && !unknownOwner.bytes->isEmpty()
        && !(unknownOwner.text && sameMarkdownText(*unknownOwner.text, text));
    const OldContent &kept = keepUnknownOwner ? unknownOwner : old;
    if (kept.bytes && !kept.bytes->isEmpty()) {
        auto folder = policy.revisionFolder();
        if (!folder)
            return fail(folder.error());
        auto snapshot = kept.text ? writeRevisionSnapshot(folder.value(), *kept.text)
                                  : writeRevisionSnapshot(folder.value(), *kept.bytes);
        if (!snapshot)
            return fail(snapshot.error());
        const Snapshot row{snapshot->id, m_locations.storedPath(snapshot->path), stored.version,
                           stored.writtenAt.value_or(recordrow::now())};
        auto inserted = m_dbQueue->write([&](SqlConnection &db) { policy.insertRevision(db, row); });
        if (!inserted) {
            // A snapshot no row names is never listed nor pruned: every retry under another
            // program's lock would leave one more copy of the old text.
            removeFileQuietly(snapshot->path);
            return fail(StorageError(inserted.error()));
        }
    }

    // 4.
    auto chosen = policy.chooseFile(stored);
    if (!chosen)
        return fail(chosen.error());
    const QString file = chosen.value();
    const bool inPlace = stored.file && QDir::cleanPath(*stored.file) == file;

    // 5.
    if (auto written = writeTextFileAtomically(file, text); !written)
        return fail(written.error());
    const auto tag = [&](const QString &path) {
        if (policy.tagFile)
            policy.tagFile(path);
    };
    tag(file);

    // 8. No file is left that no row names, and no file holds a text its row does not describe.
    // Old bytes that could not be read stay replaced rather than lose the new text as well.
    const auto undo = [&] {
        if (!inPlace) {
            removeFileQuietly(file);
        } else if (old.bytes && writeFileAtomically(file, *old.bytes).ok()) {
            tag(file);
        }
    };

    // 6.
    qint64 version = 0;
    if (policy.version) {
        version = *policy.version;
    } else {
        auto next = nextRevisionVersion(*m_dbQueue, policy.revisions, policy.ownerId, stored.version);
        if (!next) {
            undo();
            return fail(StorageError(next.error()));
        }
        version = next.value();
    }

    // 7.
    auto saved = m_dbQueue->write([&](SqlConnection &db) { policy.saveRow(db, file, version); });
    if (!saved) {
        undo();
        return fail(StorageError(saved.error()));
    }
    if (policy.rowSaved)
        policy.rowSaved();

    // 9.
    if (stored.file && !inPlace)
        removeFileQuietly(*stored.file);
    if (auto pruned = pruneRevisions(*m_dbQueue, m_locations, policy.revisions, policy.ownerId);
        !pruned)
        return fail(StorageError(pruned.error()));
    return {};
}

Result<void, StorageError> NoteFileWriter::relocate(
    const QString &from, const QString &to, const std::function<void(const QString &file)> &tagFile,
    const std::function<void(SqlConnection &)> &pointRow) const
{
    const QString folder = QFileInfo(to).path();
    if (!QDir().mkpath(folder))
        return fail(StorageError::file(folder, QStringLiteral("cannot create the folder")));
    QString reason;
    if (!platform::moveNoReplace(from, to, &reason))
        return fail(StorageError::file(to, reason));
    if (tagFile)
        tagFile(to);
    auto pointed = m_dbQueue->write([&](SqlConnection &db) { pointRow(db); });
    if (!pointed) {
        if (platform::moveNoReplace(to, from) && tagFile)
            tagFile(from);
        return fail(StorageError(pointed.error()));
    }
    return {};
}

} // namespace quorlin::storage
