#pragma once

#include <QString>

#include <optional>

namespace quorlin::storage {

// The source-id attribute: every note file carries its memo's id (UTF-8 bytes, no terminating
// zero) in the extended attribute "com.quorlin.source-id" ("user.com.quorlin.source-id" on
// Linux), so a memo finds its file again after the user moved or renamed it. Copies that keep
// attributes carry the same id. Any thread.

inline const QString sourceIdAttributeName = QStringLiteral("com.quorlin.source-id");

// Tags the file at path with id, replacing an earlier id. A failure (a file system without user
// attributes, a read-only file) is ignored: the file stays untagged until reconciliation finds
// it at its recorded place.
void setSourceIdAttribute(const QString &id, const QString &path);

// The id the file at path carries; none when it has no attribute or an empty one. Invalid UTF-8
// reads with replacement characters, so it matches no memo.
std::optional<QString> sourceIdAttribute(const QString &path);

// True when the file at path carries an id other than id: it is another memo's note, moved onto
// this memo's recorded place by the user, or written there after this memo's own file was gone.
// A memo's file operations must not overwrite, re-tag, move or remove such a file; an untagged
// file (another program's save, a file system without attributes) still counts as the memo's.
bool carriesOtherSourceId(const QString &path, const QString &id);

} // namespace quorlin::storage
