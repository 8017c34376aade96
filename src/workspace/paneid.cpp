/*
 * Writes a pane id as a JSON object and reads it back; fromJson() checks no error after the field
 * read, because result() reports it.
 */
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
    jsoncoding::FieldReader fields(value, path);
    const QUuid id = fields.required(rawKey, jsoncoding::uuid);
    return fields.result(PaneId(id));
}

} // namespace quorlin::workspace
