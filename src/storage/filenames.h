#pragma once

#include <QSet>
#include <QString>

#include <optional>

namespace quorlin::storage {

// The ten characters that never appear in a file or folder name made from a title:
// / : \ ? % * | " < >
const QSet<QChar> &folderNameForbiddenCharacters();

// The one rule for file and folder names made from titles: control characters are dropped (the
// white-space ones become spaces, platform::withoutControlCharacters; an unpaired surrogate
// becomes U+FFFD, so the name stored and the name on disk are the same), every forbidden character
// becomes a space, runs of Unicode white space become one space, spaces and dots are trimmed
// from both ends, and the result is cut to 180 bytes of UTF-8. None when nothing is left.
std::optional<QString> cleanFolderName(const QString &title);

// text cut to at most maxBytes bytes of UTF-8 by dropping whole user-perceived characters
// (grapheme clusters) from the end, then trimmed of spaces and dots at both ends.
QString truncateUTF8(const QString &text, int maxBytes);

// The stored form of a file path: relative to root (the data root) without a leading slash
// ("notes/Work/Meeting.md"), or the full path when the file lies outside root. A root reached
// through a symbolic link is recognised by comparing canonical paths as well.
QString relativeDataPath(const QString &path, const QString &root);

} // namespace quorlin::storage
