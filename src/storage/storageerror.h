#pragma once

#include "platform/result.h"
#include "storage/databaseerror.h"

#include <QString>

class QFileDevice;

namespace quorlin::storage {

// Why a typed wiki folder name is refused. The name is stored on the pages and names a
// directory one level below "wiki/", so names that would file pages at the wiki root, reach
// outside one level, hide the directory or not fit on one line are refused.
enum class WikiFolderNameProblem {
    empty,      // nothing but spaces and tabs
    dotName,    // "." or ".."
    leadingDot, // a hidden directory
    separator,  // "/" or "\"
    lineOrNul,  // a line break or NUL
};

// The failure of an operation that touches both files and rows (note and page files with their
// revisions): either a file step (with the path and the system's reason), a database step
// (with the DatabaseError), or a refused wiki folder name (nothing was touched).
class StorageError : public QuorlinError {
public:
    enum class Kind { file, database, folderName };

    StorageError() = default;
    // A database step failed.
    StorageError(DatabaseError error); // NOLINT: converts where a database Result is passed on
    // A file step failed at path.
    static StorageError file(QString path, QString reason);
    // A file write failed at path because the disk had no room left.
    static StorageError noSpace(QString path, QString reason);
    // The failure of a write of file at path, with errno as it was right after it: noSpace when
    // the system said the disk is full (Qt reports that as a resource error), file otherwise.
    static StorageError fileWriteFailure(QString path, const QFileDevice &file, int systemError);
    // A wiki folder name was refused before anything changed.
    static StorageError folderName(WikiFolderNameProblem problem);

    Kind kind() const { return m_kind; }
    bool isDatabase() const { return m_kind == Kind::database; }
    // The disk had no room: a file write ran out of space, or SQLite's write did.
    bool isNoSpace() const { return m_noSpace || (isDatabase() && m_database.isFull()); }
    // The database error; a default one for a file failure.
    const DatabaseError &databaseError() const { return m_database; }
    // The refused name's problem; only meaningful for Kind::folderName.
    WikiFolderNameProblem folderNameProblem() const { return m_folderProblem; }
    QString path() const { return m_path; }
    // The system's or SQLite's reason, in English, for the log.
    QString reason() const;

    QString description() const override;

private:
    Kind m_kind = Kind::file;
    DatabaseError m_database;
    QString m_path;
    QString m_reason;
    WikiFolderNameProblem m_folderProblem = WikiFolderNameProblem::empty;
    bool m_noSpace = false;
};

// The Korean text shown for a refused wiki folder name.
QString wikiFolderNameMessage(WikiFolderNameProblem problem);

} // namespace quorlin::storage
