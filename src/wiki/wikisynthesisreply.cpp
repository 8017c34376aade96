#include "wiki/wikisynthesisreply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace quorlin::wiki {

namespace {

QStringList relatedTopics(const QJsonValue &value)
{
    const QJsonArray list = value.toArray();
    if (!value.isArray() ||
        !std::all_of(list.begin(), list.end(), [](const QJsonValue &v) { return v.isString(); }))
        return {};
    QStringList topics;
    for (const QJsonValue &entry : list) {
        const QString topic = entry.toString().trimmed();
        if (!topic.isEmpty())
            topics.append(topic);
    }
    return topics;
}

} // namespace

WikiSynthesisReply decodeSynthesisReply(const QString &reply, const QString &title)
{
    const QString trimmed = reply.trimmed();
    const QJsonDocument document = QJsonDocument::fromJson(trimmed.toUtf8());
    if (document.isObject()) {
        const QJsonObject object = document.object();
        const QString markdown = object.value(QStringLiteral("markdown")).toString().trimmed();
        if (!markdown.isEmpty()) {
            WikiSynthesisReply decoded{markdown, std::nullopt,
                                       relatedTopics(object.value(QStringLiteral("related_topics")))};
            const QString summary = object.value(QStringLiteral("summary")).toString().trimmed();
            if (!summary.isEmpty())
                decoded.summary = summary;
            return decoded;
        }
    }
    return WikiSynthesisReply{trimmed.isEmpty() ? QStringLiteral("# ") + title : trimmed,
                              std::nullopt, {}};
}

} // namespace quorlin::wiki
