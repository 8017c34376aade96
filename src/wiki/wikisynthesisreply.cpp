#include "wiki/wikisynthesisreply.h"

#include "services/jsonreplyfields.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace quorlin::wiki {

WikiSynthesisReply decodeSynthesisReply(const QString &reply, const QString &title)
{
    const QString trimmed = reply.trimmed();
    const QJsonDocument document = QJsonDocument::fromJson(trimmed.toUtf8());
    if (document.isObject()) {
        const QJsonObject object = document.object();
        const std::optional<QString> markdown =
            services::jsonTrimmedText(object.value(QStringLiteral("markdown")));
        if (markdown)
            return WikiSynthesisReply{
                *markdown, services::jsonTrimmedText(object.value(QStringLiteral("summary"))),
                services::jsonStringList(object.value(QStringLiteral("related_topics")))};
    }
    return WikiSynthesisReply{trimmed.isEmpty() ? QStringLiteral("# ") + title : trimmed,
                              std::nullopt, {}};
}

} // namespace quorlin::wiki
