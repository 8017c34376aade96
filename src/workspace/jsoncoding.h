#pragma once

#include "platform/result.h"
#include "workspace/decodingerror.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUuid>

// Readers shared by the stored forms of routes and pane layouts. Each returns the value or a
// DecodingError at the given path; none of them changes anything. Pure; any thread.
namespace quorlin::workspace::jsoncoding {

// The path of a member or an array element below path.
CodingPath appended(const CodingPath &path, const QString &key);
CodingPath appended(const CodingPath &path, qsizetype index);

// value as an object; a typeMismatch at path for any other JSON type (null included).
Result<QJsonObject, DecodingError> object(const QJsonValue &value, const CodingPath &path);
Result<QJsonArray, DecodingError> array(const QJsonValue &value, const CodingPath &path);
Result<QString, DecodingError> string(const QJsonValue &value, const CodingPath &path);
Result<double, DecodingError> number(const QJsonValue &value, const CodingPath &path);

// A UUID stored as its 36-character text: read in either case, never with braces (the nil UUID
// only when written out); dataCorrupted otherwise.
Result<QUuid, DecodingError> uuid(const QJsonValue &value, const CodingPath &path);
// The stored text of id: 36 characters, upper-case hexadecimal digits.
QString uuidText(const QUuid &id);

// The member key of object (at path); keyNotFound when it is absent.
Result<QJsonValue, DecodingError> member(const QJsonObject &object, const QString &key,
                                         const CodingPath &path);

// The stored form of an enumeration is an object with exactly one member named after a case.
// Returns that case name; members named after no case are ignored. With none or several case
// members: typeMismatch at path, "Invalid number of keys found, expected one.".
Result<QString, DecodingError> singleCase(const QJsonObject &object, const QStringList &caseNames,
                                          const CodingPath &path);

} // namespace quorlin::workspace::jsoncoding
