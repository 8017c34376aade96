/*
 * Writes note and page files by replacing them whole, and reads them back. Text is encoded once
 * and passed on as bytes, so each write, a revision snapshot's included, ends in the QSaveFile
 * steps of writeFileAtomically. Reading goes the other way, bytes first and then strict decoding.
 * The functions share no state, and failed writes come back as a StorageError while failed reads
 * come back as none.
 */
#include "storage/markdownfiles.h"

#include "platform/filemoves.h"
#include "platform/utf8.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>

#include <cerrno>

namespace quorlin::storage {

Result<void, StorageError> writeTextFileAtomically(const QString &path, const QString &text)
{
    return writeFileAtomically(path, text.toUtf8());
}

Result<void, StorageError> writeFileAtomically(const QString &path, const QByteArray &bytes, LinkAtPath link)
{
    if (link == LinkAtPath::replaced) {
        // QSaveFile writes through a link at its path: it writes a fresh name beside the path
        // instead, which then takes the path's place, link or not.
        const QString fresh = QStringLiteral("%1.%2.new").arg(path, QUuid::createUuid().toString(QUuid::Id128));
        // This call takes the default link mode, so it goes straight to the QSaveFile steps and
        // the recursion ends after one level.
        if (auto written = writeFileAtomically(fresh, bytes); !written)
            return written;
        QString reason;
        if (!platform::moveReplacing(fresh, path, &reason)) {
            // The fresh file is complete but never took its place; left alone, it would stay
            // beside path under its random name.
            removeFileQuietly(fresh);
            return fail(StorageError::file(path, reason));
        }
        return {};
    }
    QSaveFile file(path);
    // Cleared so that a failure which sets no errno is not reported with the value of some earlier
    // call.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        return fail(StorageError::fileWriteFailure(path, file, errno));
    // The flush is checked here: a write that fails while the buffer is flushed (a full disk,
    // a file size limit) goes unseen by commit(), which would put the cut file in place.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        // Built before cancelWriting(), whose own file operations may change errno and the file's
        // error.
        const StorageError error = StorageError::fileWriteFailure(path, file, errno);
        file.cancelWriting();
        return fail(error);
    }
    if (!file.commit())
        return fail(StorageError::fileWriteFailure(path, file, errno));
    return {};
}

std::optional<QString> readUtf8File(const QString &path)
{
    const std::optional<QByteArray> bytes = readFileBytes(path);
    if (!bytes)
        return std::nullopt;
    return platform::decodeUtf8Strict(*bytes);
}

std::optional<QByteArray> readFileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // readAll() has no failure value: a read that breaks off returns the bytes so far, and an
    // empty file returns none. Only error() tells these apart, so an empty file yields empty
    // bytes, not nullopt.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

bool sameMarkdownText(const QString &a, const QString &b)
{
    // Plain equality comes first and spares normalizing in the common case. U+1100 U+1161 and
    // U+AC00 differ there but match in form C.
    return a == b
        || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

bool somethingExistsAt(const QString &path)
{
    const QFileInfo info(path);
    // exists() follows links, so a dangling link must be asked about separately.
    return info.exists() || info.isSymLink();
}

void removeFileQuietly(const QString &path)
{
    QFile::remove(path);
}

QString pickFreeMarkdownFile(const QString &folder, const QString &name, const QString &ownFile)
{
    const QDir dir(folder);
    // Both sides of the comparison below are cleaned but not made absolute, so ownFile must spell
    // its folder the way folder does.
    const QString own = ownFile.isEmpty() ? QString() : QDir::cleanPath(ownFile);
    for (qint64 n = 1;; ++n) {
        const QString fileName = n == 1 ? name + QStringLiteral(".md")
                                        : QStringLiteral("%1 (%2).md").arg(name).arg(n);
        const QString candidate = QDir::cleanPath(dir.filePath(fileName));
        // With "a.md" taken and "a (2).md" as ownFile, n = 2 returns ownFile; once "a.md" is free,
        // n = 1 returns that instead.
        if (!somethingExistsAt(candidate) || candidate == own)
            return candidate;
    }
}

Result<RevisionSnapshotFile, StorageError> writeRevisionSnapshot(const QString &folder,
                                                                 const QString &text)
{
    return writeRevisionSnapshot(folder, text.toUtf8());
}

Result<RevisionSnapshotFile, StorageError> writeRevisionSnapshot(const QString &folder,
                                                                 const QByteArray &bytes)
{
    // A plain file at folder also skips mkpath; the write below then fails and reports the
    // snapshot's path.
    if (!somethingExistsAt(folder) && !QDir().mkpath(folder))
        return fail(StorageError::file(folder, QStringLiteral("cannot create the folder")));
    RevisionSnapshotFile snapshot;
    snapshot.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    snapshot.path = QDir(folder).filePath(snapshot.id + QStringLiteral(".md"));
    if (auto written = writeFileAtomically(snapshot.path, bytes); !written)
        return fail(written.error());
    return snapshot;
}

} // namespace quorlin::storage
