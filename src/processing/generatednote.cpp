#include "processing/generatednote.h"

#include "services/jsonreplyfields.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace quorlin::processing {

using services::jsonStringList;
using services::jsonTitleText;
using services::jsonTrimmedText;

Result<GeneratedNote, MarkdownGeneratorError> parseGeneratedNote(const QString &content)
{
    QJsonParseError parseError;
    const QJsonDocument document =
        QJsonDocument::fromJson(content.trimmed().toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return fail(MarkdownGeneratorError::invalidResponse());
    const QJsonObject reply = document.object();

    const std::optional<QString> markdown =
        jsonTrimmedText(reply.value(QStringLiteral("markdown")));
    if (!markdown)
        return fail(MarkdownGeneratorError::invalidResponse());

    GeneratedNote note;
    note.title = jsonTitleText(reply.value(QStringLiteral("title")));
    note.summary = jsonTrimmedText(reply.value(QStringLiteral("summary")));
    note.tags = jsonStringList(reply.value(QStringLiteral("tags")));
    note.markdown = *markdown;
    return note;
}

MergedSummary parseMergedSummary(const QString &content)
{
    const QJsonDocument document = QJsonDocument::fromJson(content.trimmed().toUtf8());
    if (!document.isObject())
        return {};
    const QJsonObject reply = document.object();
    return MergedSummary{jsonTitleText(reply.value(QStringLiteral("title"))),
                         jsonTrimmedText(reply.value(QStringLiteral("summary"))),
                         jsonStringList(reply.value(QStringLiteral("tags")))};
}

} // namespace quorlin::processing
