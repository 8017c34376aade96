#include "workspace/paneid.h"

#include "workspace/jsoncoding.h"

namespace quorlin::workspace {

namespace {
const QString rawKey = QStringLiteral("raw");
constexpr QLatin1String nilUuid{"00000000-0000-0000-0000-000000000000"};
} // namespace

QJsonObject PaneId::toJson() const
{
    return QJsonObject{{rawKey, raw.toString(QUuid::WithoutBraces).toUpper()}};
}

Result<PaneId, DecodingError> PaneId::fromJson(const QJsonValue &value, const CodingPath &path)
{
    using namespace jsoncoding;
    auto object = jsoncoding::object(value, path);
    if (!object)
        return fail(object.error());
    auto member = jsoncoding::member(*object, rawKey, path);
    if (!member)
        return fail(member.error());
    const CodingPath rawPath = appended(path, rawKey);
    auto text = string(*member, rawPath);
    if (!text)
        return fail(text.error());
    // QUuid also takes braces and returns the nil UUID for text it cannot read; the stored form
    // is exactly the 36 characters, and the nil UUID only when it is written out.
    const QUuid uuid = text->size() == 36 ? QUuid::fromString(*text) : QUuid();
    if (uuid.isNull() && text->compare(nilUuid, Qt::CaseInsensitive) != 0)
        return fail(DecodingError::dataCorrupted(
            rawPath, QStringLiteral("Attempted to decode UUID from invalid UUID string.")));
    return PaneId(uuid);
}

} // namespace quorlin::workspace
