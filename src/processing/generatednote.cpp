#include "processing/generatednote.h"

#include "platform/controlcharacters.h"
#include "services/jsonreplyfields.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace quorlin::processing {

using services::jsonStringList;
using services::jsonTitleText;
using services::jsonTrimmedText;

namespace {

// The note with its title heading (a first non-blank line "# ...") cleaned as the title is: the
// model's heading may carry the control and bidirectional characters (a right-to-left override
// among them) that the title and the file name drop, and the note would show them. The rest of
// the note is the model's text as it came.
QString withCleanTitleHeading(const QString &markdown)
{
    QStringList lines = markdown.split(u'\n');
    for (QString &line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (!trimmed.startsWith(u"# "))
            return markdown;
        line = QStringLiteral("# ") + platform::withoutControlCharacters(trimmed.mid(2)).trimmed();
        return lines.join(u'\n');
    }
    return markdown;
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

    const std::optional<QString> markdown =
        jsonTrimmedText(reply.value(QStringLiteral("markdown")));
    if (!markdown)
        return fail(MarkdownGeneratorError::invalidResponse());

    GeneratedNote note;
    note.title = jsonTitleText(reply.value(QStringLiteral("title")));
    note.summary = jsonTrimmedText(reply.value(QStringLiteral("summary")));
    note.tags = jsonStringList(reply.value(QStringLiteral("tags")));
    note.markdown = withCleanTitleHeading(*markdown);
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
