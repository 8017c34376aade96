#include "processing/generatednote.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace quorlin::processing {

namespace {

std::optional<QString> trimmedText(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

QStringList tagsOf(const QJsonValue &value)
{
    if (!value.isArray())
        return {};
    const QJsonArray list = value.toArray();
    // One element of another type spoils the whole list.
    if (!std::all_of(list.begin(), list.end(), [](const QJsonValue &v) { return v.isString(); }))
        return {};
    QStringList tags;
    for (const QJsonValue &element : list) {
        const QString tag = element.toString().trimmed();
        if (!tag.isEmpty())
            tags.append(tag);
    }
    return tags;
}

} // namespace

Result<GeneratedNote, MarkdownGeneratorError> parseGeneratedNote(const QString &content)
{
    QJsonParseError parseError;
    const QJsonDocument document =
        QJsonDocument::fromJson(content.trimmed().toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return fail(MarkdownGeneratorError::invalidResponse());
    const QJsonObject reply = document.object();

    const std::optional<QString> markdown = trimmedText(reply.value(QStringLiteral("markdown")));
    if (!markdown)
        return fail(MarkdownGeneratorError::invalidResponse());

    GeneratedNote note;
    note.title = trimmedText(reply.value(QStringLiteral("title")));
    note.summary = trimmedText(reply.value(QStringLiteral("summary")));
    note.tags = tagsOf(reply.value(QStringLiteral("tags")));
    note.markdown = *markdown;
    return note;
}

MergedSummary parseMergedSummary(const QString &content)
{
    const QJsonDocument document = QJsonDocument::fromJson(content.trimmed().toUtf8());
    if (!document.isObject())
        return {};
    const QJsonObject reply = document.object();
    return MergedSummary{trimmedText(reply.value(QStringLiteral("title"))),
                         trimmedText(reply.value(QStringLiteral("summary"))),
                         tagsOf(reply.value(QStringLiteral("tags")))};
}

} // namespace quorlin::processing
