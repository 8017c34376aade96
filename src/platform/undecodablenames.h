#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace quorlin::platform {

// An entry of a folder whose name Qt cannot hold: bytes that are not UTF-8, which QDir leaves
// out of its listings and QString cannot carry back to the file system.
struct UndecodableEntry {
    QByteArray name; // the name's bytes as the file system keeps them
    bool isRegularFile = false;
    bool isFolder = false; // symbolic links are neither
};

// The entries directly in folder whose names do not survive decoding and encoding again
// (QFile::decodeName, QFile::encodeName), read with the system's own listing. Empty when the
// folder cannot be listed. Any thread.
QList<UndecodableEntry> undecodableEntries(const QString &folder);

// Whether path was decoded from bytes that are not UTF-8: it holds U+FFFD, which such bytes
// become and which a name typed as text almost never holds.
bool looksUndecodable(const QString &path);

} // namespace quorlin::platform
