#include "markdown/markdownhighlighter.h"

#include <QRegularExpression>

#include <algorithm>

namespace quorlin::markdown {

namespace {

struct Patterns {
    QRegularExpression heading;
    QRegularExpression quote;
    QRegularExpression listItem;
    QRegularExpression code;
    QRegularExpression bold;
    QRegularExpression strikethrough;
    QRegularExpression starItalic;
    QRegularExpression underscoreItalic;
};

const Patterns &patterns()
{
    // \s, \S and \w must mean their Unicode classes, as the rules are written for any script.
    static const Patterns compiled = [] {
        const auto options = QRegularExpression::UseUnicodePropertiesOption;
        auto make = [options](const char *pattern) {
            QRegularExpression expression(QString::fromUtf8(pattern), options);
            expression.optimize();
            Q_ASSERT(expression.isValid());
            return expression;
        };
        return Patterns{
            make(R"(^(#{1,6}[ \t]+)(.*)$)"),
            make(R"(^([ \t]*>[ \t]?)(.*)$)"),
            make(R"(^[ \t]*((?:[-*+]|\d{1,3}[.)])[ \t]+(?:\[[ xX]\][ \t]+)?))"),
            make(R"((`)([^`]+)(`))"),
            make(R"((\*\*|__)(?=\S)(.+?)(?<=\S)(\1))"),
            make(R"((~~)(?=\S)(.+?)(?<=\S)(~~))"),
            make(R"((?<!\*)(\*)(?![\s*])(.+?)(?<![\s*])(\*)(?!\*))"),
            make(R"((?<![\w_])(_)(?![\s_])(.+?)(?<![\s_])(_)(?![\w_]))"),
        };
    }();
    return compiled;
}

using Span = MarkdownHighlighter::Span;
using Style = MarkdownHighlighter::Style;
using StyleKind = MarkdownHighlighter::StyleKind;

bool isLineTerminator(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\r' || u == 0x0085 || u == 0x2028 || u == 0x2029;
}

bool isHorizontalSpace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QStringView trimmedHorizontally(QStringView line)
{
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && isHorizontalSpace(line[begin]))
        ++begin;
    while (end > begin && isHorizontalSpace(line[end - 1]))
        --end;
    return line.sliced(begin, end - begin);
}

void addGroup(QList<Span> &out, const QRegularExpressionMatch &match, int group, qsizetype offset,
              Style style)
{
    if (match.capturedLength(group) <= 0)
        return;
    out.append({offset + match.capturedStart(group), match.capturedLength(group), style});
}

} // namespace

QList<Span> MarkdownHighlighter::spans(const QString &text)
{
    QList<Span> result;
    bool insideFence = false;
    qsizetype lineStart = 0;
    const qsizetype length = text.size();
    while (lineStart < length) {
        qsizetype lineEnd = lineStart;
        while (lineEnd < length && !isLineTerminator(text[lineEnd]))
            ++lineEnd;
        const qsizetype lineLength = lineEnd - lineStart;
        const QStringView line = QStringView(text).sliced(lineStart, lineLength);

        if (trimmedHorizontally(line).startsWith(u"```")) {
            result.append({lineStart, lineLength, Style::of(StyleKind::marker)});
            insideFence = !insideFence;
        } else if (insideFence) {
            if (lineLength > 0)
                result.append({lineStart, lineLength, Style::of(StyleKind::code)});
        } else {
            result.append(lineSpans(text, lineStart, lineLength));
        }

        // A CR LF pair ends one line, not two.
        qsizetype next = lineEnd;
        if (next < length) {
            if (text[next] == u'\r' && next + 1 < length && text[next + 1] == u'\n')
                next += 2;
            else
                next += 1;
        }
        lineStart = next;
    }
    return result;
}

QList<Span> MarkdownHighlighter::lineSpans(const QString &text, qsizetype lineStart,
                                           qsizetype lineLength)
{
    const Patterns &p = patterns();
    // Matching the line on its own makes "^" and "$" the line's bounds and keeps look-behinds
    // from seeing the previous line.
    const QString line = text.sliced(lineStart, lineLength);
    QList<Span> result;

    if (const auto match = p.heading.match(line); match.hasMatch()) {
        addGroup(result, match, 1, lineStart, Style::of(StyleKind::marker));
        const int level = int(match.captured(1).count(u'#'));
        addGroup(result, match, 2, lineStart, Style::heading(level));
        result.append(inlineSpans(text, lineStart + match.capturedStart(2), match.capturedLength(2)));
        return result;
    }
    if (const auto match = p.quote.match(line); match.hasMatch()) {
        addGroup(result, match, 1, lineStart, Style::of(StyleKind::marker));
        addGroup(result, match, 2, lineStart, Style::of(StyleKind::quote));
        result.append(inlineSpans(text, lineStart + match.capturedStart(2), match.capturedLength(2)));
        return result;
    }
    if (const auto match = p.listItem.match(line); match.hasMatch()) {
        addGroup(result, match, 1, lineStart, Style::of(StyleKind::listMarker));
        const qsizetype inlineStart = match.capturedEnd(1);
        result.append(inlineSpans(text, lineStart + inlineStart, lineLength - inlineStart));
        return result;
    }
    result.append(inlineSpans(text, lineStart, lineLength));
    return result;
}

QList<Span> MarkdownHighlighter::inlineSpans(const QString &text, qsizetype start, qsizetype length)
{
    QList<Span> result;
    if (length <= 0)
        return result;
    const Patterns &p = patterns();
    const QString range = text.sliced(start, length);

    QList<Span> codeRanges;
    auto codeMatches = p.code.globalMatch(range);
    while (codeMatches.hasNext()) {
        const auto match = codeMatches.next();
        addGroup(result, match, 1, start, Style::of(StyleKind::marker));
        addGroup(result, match, 2, start, Style::of(StyleKind::code));
        addGroup(result, match, 3, start, Style::of(StyleKind::marker));
        codeRanges.append({start + match.capturedStart(0), match.capturedLength(0),
                           Style::of(StyleKind::code)});
    }

    auto overlapsCode = [&codeRanges](qsizetype location, qsizetype spanLength) {
        return std::any_of(codeRanges.cbegin(), codeRanges.cend(), [&](const Span &code) {
            return location < code.end() && code.location < location + spanLength;
        });
    };

    const std::pair<const QRegularExpression *, StyleKind> rules[] = {
        {&p.bold, StyleKind::bold},
        {&p.strikethrough, StyleKind::strikethrough},
        {&p.starItalic, StyleKind::italic},
        {&p.underscoreItalic, StyleKind::italic},
    };
    for (const auto &[expression, kind] : rules) {
        auto matches = expression->globalMatch(range);
        while (matches.hasNext()) {
            const auto match = matches.next();
            if (overlapsCode(start + match.capturedStart(0), match.capturedLength(0)))
                continue;
            addGroup(result, match, 1, start, Style::of(StyleKind::marker));
            addGroup(result, match, 2, start, Style::of(kind));
            addGroup(result, match, 3, start, Style::of(StyleKind::marker));
        }
    }
    return result;
}

QString MarkdownHighlighter::stripMarkers(const QString &text)
{
    QList<Span> markers;
    for (const Span &span : spans(text)) {
        if (span.style.kind == StyleKind::marker || span.style.kind == StyleKind::listMarker)
            markers.append(span);
    }
    // Deleting from the end keeps the locations of the earlier ranges valid.
    std::stable_sort(markers.begin(), markers.end(),
                     [](const Span &a, const Span &b) { return a.location > b.location; });
    QString result = text;
    for (const Span &span : markers) {
        // Overlapping emphasis matches can leave a range reaching past what is left.
        if (span.end() > result.size())
            continue;
        result.remove(span.location, span.length);
    }
    return result;
}

} // namespace quorlin::markdown
