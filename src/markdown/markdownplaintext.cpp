#include "markdown/markdownplaintext.h"

#include "markdown/blanks.h"

#include <QRegularExpression>
#include <QStringList>

#include <optional>

namespace quorlin::markdown {

namespace {

QRegularExpression pattern(const char *source)
{
    return QRegularExpression(QString::fromUtf8(source),
                              QRegularExpression::UseUnicodePropertiesOption);
}

struct PlainTextPatterns {
    QRegularExpression headingSigns = pattern(R"(^#{1,6}\s+)");
    QRegularExpression checkedItem = pattern(R"(^[-*]\s+\[[xX]\]\s+)");
    QRegularExpression openItem = pattern(R"(^[-*]\s+\[ \]\s+)");
    QRegularExpression bullet = pattern(R"(^[-*]\s+)");
    QRegularExpression link = pattern(R"(\[([^\]]+)\]\([^)]*\))");
    QRegularExpression separatorRow = pattern(R"(^\|[\s:\-|]+\|?$)");
};

const PlainTextPatterns &plainTextPatterns()
{
    static const PlainTextPatterns compiled;
    return compiled;
}

// The markup removed from text outside code spans: links become their labels (unless this is a
// table cell), "**" (and "__" unless in a table cell) and stray backticks go. A closed code span
// gives its content untouched, so identifiers such as "__init__" survive.
QString withoutInlineMarkup(const QString &text, bool tableCell)
{
    QString result;
    qsizetype at = 0;
    auto appendStripped = [&](QString piece) {
        if (!tableCell)
            piece.replace(plainTextPatterns().link, QStringLiteral("\\1"));
        piece.remove(QStringLiteral("**"));
        if (!tableCell)
            piece.remove(QStringLiteral("__"));
        piece.remove(u'`');
        result += piece;
    };
    while (at < text.size()) {
        const qsizetype open = text.indexOf(u'`', at);
        const qsizetype close = open < 0 ? -1 : text.indexOf(u'`', open + 1);
        if (close < 0) {
            appendStripped(text.sliced(at));
            break;
        }
        appendStripped(text.sliced(at, open - at));
        result += text.sliced(open + 1, close - open - 1);
        at = close + 1;
    }
    return result;
}

QString plainLine(const QString &trimmed)
{
    QString line = trimmed;
    const QRegularExpressionMatch signs = plainTextPatterns().headingSigns.match(line);
    if (signs.hasMatch())
        line.remove(0, signs.capturedEnd());
    line.replace(plainTextPatterns().checkedItem, QStringLiteral("☑ "));
    line.replace(plainTextPatterns().openItem, QStringLiteral("☐ "));
    line.replace(plainTextPatterns().bullet, QStringLiteral("• "));
    return withoutInlineMarkup(line, false);
}

std::optional<QString> plainTableRow(const QString &trimmed)
{
    if (plainTextPatterns().separatorRow.match(trimmed).hasMatch())
        return std::nullopt;
    qsizetype begin = 0;
    qsizetype end = trimmed.size();
    while (begin < end && trimmed[begin] == u'|')
        ++begin;
    while (end > begin && trimmed[end - 1] == u'|')
        --end;
    QStringList cells = trimmed.sliced(begin, end - begin).split(u'|');
    for (QString &cell : cells)
        cell = withoutInlineMarkup(trimmedBlankText(cell), true);
    return cells.join(u'\t');
}

} // namespace

QString markdownPlainText(const QString &markdown)
{
    QStringList output;
    bool inFence = false;
    for (const QString &line : markdown.split(u'\n')) {
        const QString trimmed = trimmedBlankText(line);
        if (trimmed.startsWith(QStringLiteral("```"))) {
            inFence = !inFence;
        } else if (inFence) {
            output.append(line);
        } else if (trimmed == u"---" || trimmed == u"***" || trimmed == u"___") {
            output.append(QString());
        } else if (!trimmed.startsWith(u'|')) {
            output.append(plainLine(trimmed));
        } else if (const auto row = plainTableRow(trimmed)) {
            output.append(*row);
        }
    }
    return output.join(u'\n').trimmed();
}

} // namespace quorlin::markdown
