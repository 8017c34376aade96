#pragma once

#include <QByteArray>
#include <QString>

namespace quorlin::platform {

// What readRegularFile found at a path.
struct RegularFileRead {
    enum class Outcome {
        read,     // bytes holds the whole file
        missing,  // nothing is there
        refused,  // something other than a regular file is there: a link, a pipe, a device...
        tooLarge, // a regular file longer than the bound
        failed,   // a regular file that could not be read
    };
    Outcome outcome = Outcome::failed;
    QByteArray bytes;
    // Why it was not read, for the log; empty when read or missing.
    QString reason;

    bool isRead() const { return outcome == Outcome::read; }
};

// Reads the whole file at path, for a file that others may have put there: only a regular file
// of at most maxBytes is read. A symbolic link at path is never followed (a link in a parent
// folder is), and nothing that is not a regular file is ever read from or waited on: a named
// pipe without a writer, a socket or a device is refused at once. A file that grows past
// maxBytes while it is read is refused as too large. Any thread.
RegularFileRead readRegularFile(const QString &path, qint64 maxBytes);

} // namespace quorlin::platform
