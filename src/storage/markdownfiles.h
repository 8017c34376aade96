#pragma once

#include "platform/result.h"
#include "storage/storageerror.h"

#include <QString>

#include <optional>

namespace quorlin::storage {

// File steps shared by note files and wiki page files: the atomic UTF-8 write, the UTF-8 read,
// the free-name rule and the revision snapshot. They touch only the file system and hold no
// locks; any thread.

// Writes text as UTF-8 (no byte-order mark) to a temporary file beside path that then replaces
// path, so a reader never sees half a text. The replacement is a new inode: set extended
// attributes afterwards. Fails with the path and the reason; an existing file is then unchanged.
Result<void, StorageError> writeTextFileAtomically(const QString &path, const QString &text);
// What an atomic write does with a symbolic link at its path.
enum class LinkAtPath {
    followed, // the file the link points at is replaced
    replaced, // the link itself is replaced by the file; what it points at stays as it was
};
// The same for bytes written as they are.
Result<void, StorageError> writeFileAtomically(const QString &path, const QByteArray &bytes,
                                               LinkAtPath link = LinkAtPath::followed);

// The file's text when it can be read and is valid UTF-8; none otherwise.
std::optional<QString> readUtf8File(const QString &path);
// The file's bytes when it can be read; none otherwise.
std::optional<QByteArray> readFileBytes(const QString &path);

// True when two Markdown texts are the same text: equal, or equal once both are in Unicode
// normal form C (an editor may store Korean as decomposed jamo), so no revision is made for them.
bool sameMarkdownText(const QString &a, const QString &b);

// True when anything (a file, a folder, even a dangling link) is at path.
bool somethingExistsAt(const QString &path);

// Removes the file at path; a failure (also a missing file) is ignored.
void removeFileQuietly(const QString &path);

// The free-name rule: in folder, the first of "<name>.md", "<name> (2).md", "<name> (3).md", ...
// at whose path nothing exists (no file, folder or link), or that is ownFile (the file the
// note or page has now, which keeps its name while that name is still right). name is a name
// already cleaned with cleanFolderName. Returns the full path.
QString pickFreeMarkdownFile(const QString &folder, const QString &name,
                             const QString &ownFile = QString());

// A revision snapshot written to disk: its id (a fresh upper-case UUID) and the file's path.
struct RevisionSnapshotFile {
    QString id;
    QString path;
};

// Writes text to "<UUID>.md" in folder (the per-record folder under ".revisions/notes" or
// ".revisions/wiki"), creating folder with its parents when nothing exists there. Fails with the
// folder or file that could not be made; a folder created before a failed write stays.
Result<RevisionSnapshotFile, StorageError> writeRevisionSnapshot(const QString &folder,
                                                                 const QString &text);
// The same with the bytes kept as they are (a note another editor saved in a legacy encoding).
Result<RevisionSnapshotFile, StorageError> writeRevisionSnapshot(const QString &folder,
                                                                 const QByteArray &bytes);

} // namespace quorlin::storage
