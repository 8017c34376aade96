#pragma once

#include "platform/result.h"
#include "storage/databaseerror.h"

#include <QString>

#include <optional>

namespace quorlin::capture {

// Why a file could not be imported. Each kind carries one text:
// - unsupportedType: the file's extension as written (empty when it has none): a spreadsheet,
//   or a file that is no PDF, document, text or image;
// - readFailed: "Cannot open PDF: " or "Cannot read document: " + the file's name, or
//   "Cannot read text file: " + the reason the text could not be read;
// - copyFailed: the reason the copy into "raw/files" failed;
// - legacyOffice: the extension as written of a "ppt" or "pps" file;
// - tooLarge: the name of a text file above FileImporter::maximumTextBytes;
// - database: the database error of the row's write, kept whole in databaseError();
// - abandoned: the file's name, when the program quit before its copy and row were stored
//   (nothing of it was kept).
// Callers log logText() and show a message of their own; description() is a generic Korean
// text (the database's own for a database failure).
//
// A plain value; any thread.
class FileImportError : public QuorlinError {
public:
    enum class Kind { unsupportedType, readFailed, copyFailed, legacyOffice, tooLarge, database, abandoned };

    static FileImportError unsupportedType(QString extension);
    static FileImportError readFailed(QString detail);
    static FileImportError copyFailed(QString detail);
    static FileImportError legacyOffice(QString extension);
    static FileImportError tooLarge(QString fileName);
    static FileImportError database(storage::DatabaseError error);
    static FileImportError abandoned(QString fileName);

    Kind kind() const { return m_kind; }
    const QString &text() const { return m_text; }
    // Set only for Kind::database.
    const std::optional<storage::DatabaseError> &databaseError() const { return m_databaseError; }

    // The kind and its text for the log: unsupportedType("CSV"), database(<message>).
    QString logText() const;
    QString description() const override;

private:
    FileImportError(Kind kind, QString text) : m_kind(kind), m_text(std::move(text)) {}

    Kind m_kind;
    QString m_text;
    std::optional<storage::DatabaseError> m_databaseError;
};

} // namespace quorlin::capture
