#include "workspace/paneid.h"

#include "workspace/jsoncoding.h"

namespace quorlin::workspace {

namespace {
const QString rawKey = QStringLiteral("raw");
} // namespace

QJsonObject PaneId::toJson() const
{
    return QJsonObject{{rawKey, jsoncoding::uuidText(raw)}};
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
    auto id = uuid(*member, appended(path, rawKey));
    if (!id)
        return fail(id.error());
    return PaneId(*id);
}

} // namespace quorlin::workspace
