#include "workspace/windowid.h"

#include "workspace/jsoncoding.h"
#include "workspace/paneid.h"

namespace quorlin::workspace {

const WindowId &WindowId::main()
{
    static const WindowId id(QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-00000000C0DE")));
    return id;
}

QString WindowId::text() const
{
    return jsoncoding::uuidText(raw);
}

QJsonObject WindowId::toJson() const
{
    // The same keyed form as a pane id.
    return PaneId(raw).toJson();
}

Result<WindowId, DecodingError> WindowId::fromJson(const QJsonValue &value, const CodingPath &path)
{
    auto pane = PaneId::fromJson(value, path);
    if (!pane)
        return fail(pane.error());
    return WindowId(pane->raw);
}

} // namespace quorlin::workspace
