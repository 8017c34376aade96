#include "workspace/jsoncoding.h"

namespace quorlin::workspace::jsoncoding {

namespace {

QString typeName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("a boolean");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("a string");
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("nothing");
}

DecodingError mismatch(const char *expected, const QJsonValue &found, const CodingPath &path)
{
    return DecodingError::typeMismatch(
        path, QStringLiteral("Expected %1 but found %2 instead.")
                  .arg(QLatin1String(expected), typeName(found)));
}

} // namespace

CodingPath appended(const CodingPath &path, const QString &key)
{
    CodingPath longer = path;
    longer.append(key);
    return longer;
}

CodingPath appended(const CodingPath &path, qsizetype index)
{
    return appended(path, QString::number(index));
}

Result<QJsonObject, DecodingError> object(const QJsonValue &value, const CodingPath &path)
{
    if (!value.isObject())
        return fail(mismatch("an object", value, path));
    return value.toObject();
}

Result<QJsonArray, DecodingError> array(const QJsonValue &value, const CodingPath &path)
{
    if (!value.isArray())
        return fail(mismatch("an array", value, path));
    return value.toArray();
}

Result<QString, DecodingError> string(const QJsonValue &value, const CodingPath &path)
{
    if (!value.isString())
        return fail(mismatch("a string", value, path));
    return value.toString();
}

Result<double, DecodingError> number(const QJsonValue &value, const CodingPath &path)
{
    if (!value.isDouble())
        return fail(mismatch("a number", value, path));
    return value.toDouble();
}

Result<QUuid, DecodingError> uuid(const QJsonValue &value, const CodingPath &path)
{
    auto text = string(value, path);
    if (!text)
        return fail(text.error());
    // QUuid also takes braces and returns the nil UUID for text it cannot read; the stored form
    // is exactly the 36 characters, and the nil UUID only when it is written out.
    static const QString nil = QStringLiteral("00000000-0000-0000-0000-000000000000");
    const QUuid id = text->size() == 36 ? QUuid::fromString(*text) : QUuid();
    if (id.isNull() && text->compare(nil, Qt::CaseInsensitive) != 0)
        return fail(DecodingError::dataCorrupted(
            path, QStringLiteral("Attempted to decode UUID from invalid UUID string.")));
    return id;
}

QString uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

Result<QJsonValue, DecodingError> member(const QJsonObject &object, const QString &key,
                                         const CodingPath &path)
{
    const auto found = object.constFind(key);
    if (found == object.constEnd())
        return fail(DecodingError::keyNotFound(path, key));
    return QJsonValue(*found);
}

Result<QString, DecodingError> singleCase(const QJsonObject &object, const QStringList &caseNames,
                                          const CodingPath &path)
{
    QString found;
    int count = 0;
    for (const QString &name : caseNames) {
        if (object.contains(name)) {
            found = name;
            ++count;
        }
    }
    if (count != 1)
        return fail(DecodingError::typeMismatch(
            path, QStringLiteral("Invalid number of keys found, expected one.")));
    return found;
}

FieldReader::FieldReader(const QJsonValue &value, CodingPath path) : m_path(std::move(path))
{
    m_object = take(object(value, m_path));
}

QString FieldReader::enterSingleCase(const QStringList &caseNames)
{
    const QString name = take(singleCase(m_object, caseNames, m_path));
    if (failed())
        return QString();
    m_path = appended(m_path, name);
    m_object = take(object(m_object.value(name), m_path));
    return failed() ? QString() : name;
}

void FieldReader::reject(const DecodingError &error)
{
    if (!failed())
        m_error = error;
}

} // namespace quorlin::workspace::jsoncoding
