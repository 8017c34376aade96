#pragma once

#include "platform/result.h"
#include "storage/databaseerror.h"

#include <QString>

namespace quorlin::storage {

// The failure of an operation that touches both files and rows (note and page files with their
// revisions): either a file step (with the path and the system's reason) or a database step
// (with the DatabaseError).
class StorageError : public QuorlinError {
public:
    enum class Kind { file, database };

    StorageError() = default;
    // A database step failed.
    StorageError(DatabaseError error); // NOLINT: converts where a database Result is passed on
    // A file step failed at path.
    static StorageError file(QString path, QString reason);

    Kind kind() const { return m_kind; }
    bool isDatabase() const { return m_kind == Kind::database; }
    // The database error; a default one for a file failure.
    const DatabaseError &databaseError() const { return m_database; }
    QString path() const { return m_path; }
    // The system's or SQLite's reason, in English, for the log.
    QString reason() const;

    QString description() const override;

private:
    Kind m_kind = Kind::file;
    DatabaseError m_database;
    QString m_path;
    QString m_reason;
};

} // namespace quorlin::storage
