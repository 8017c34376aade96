/*
 * Builds import failures as a kind plus one text, and renders them either as a log line that keeps
 * both or as a sentence for display that leaves the text out. Only a database failure also carries
 * its underlying error, which then supplies the displayed sentence.
 */
#include "capture/fileimporterror.h"

namespace quorlin::capture {

FileImportError FileImportError::unsupportedType(QString extension)
{
    return FileImportError(Kind::unsupportedType, std::move(extension));
}

FileImportError FileImportError::readFailed(QString detail)
{
    return FileImportError(Kind::readFailed, std::move(detail));
}

FileImportError FileImportError::copyFailed(QString detail)
{
    return FileImportError(Kind::copyFailed, std::move(detail));
}

FileImportError FileImportError::legacyOffice(QString extension)
{
    return FileImportError(Kind::legacyOffice, std::move(extension));
}

FileImportError FileImportError::tooLarge(QString fileName)
{
    return FileImportError(Kind::tooLarge, std::move(fileName));
}

FileImportError FileImportError::database(storage::DatabaseError error)
{
    // The message is read before the next line moves the error away; swapped, it would come from a
    // moved-from object.
    FileImportError result(Kind::database, error.message());
    result.m_databaseError = std::move(error);
    return result;
}

FileImportError FileImportError::abandoned(QString fileName)
{
    return FileImportError(Kind::abandoned, std::move(fileName));
}

QString FileImportError::logText() const
{
    const char *name = "";
    // Without a default case, compilers can warn when a new kind lacks a name here.
    switch (m_kind) {
    case Kind::unsupportedType: name = "unsupportedType"; break;
    case Kind::readFailed: name = "readFailed"; break;
    case Kind::copyFailed: name = "copyFailed"; break;
    case Kind::legacyOffice: name = "legacyOffice"; break;
    case Kind::tooLarge: name = "tooLarge"; break;
    case Kind::database: name = "database"; break;
    case Kind::abandoned: name = "abandoned"; break;
    }
    // Both values go in with one arg() call, so a file name such as "50%2.txt" is kept literally
    // instead of being taken for a placeholder.
    return QStringLiteral("%1(\"%2\")").arg(QLatin1String(name), m_text);
}

QString FileImportError::description() const
{
    // Only database() fills this, so the test stands for Kind::database.
    if (m_databaseError)
        return m_databaseError->description();
    return QStringLiteral("파일을 가져오지 못했어요");
}

} // namespace quorlin::capture
