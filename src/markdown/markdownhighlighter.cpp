#include "markdown/markdownhighlighter.h"

#include "markdown/blanks.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <vector>

namespace quorlin::markdown {

namespace {

// The line rules and inline code are regular expressions that run in linear time. Emphasis is
// matched by EmphasisScanner below: written as lazy patterns such as
// (?<!\*)(\*)(?![\s*])(.+?)(?<![\s*])(\*)(?!\*), each opener that has no closer would rescan the
// rest of the line, which is quadratic on a line like "*a *a *a ...".
struct Patterns {
    QRegularExpression heading;
    QRegularExpression quote;
    QRegularExpression listItem;
    QRegularExpression code;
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

void addGroup(QList<Span> &out, const QRegularExpressionMatch &match, int group, qsizetype offset,
              Style style)
{
    if (match.capturedLength(group) <= 0)
        return;
    out.append({offset + match.capturedStart(group), match.capturedLength(group), style});
}

// The emphasis rules, each with the meaning of the lazy pattern it replaces (\s and \w in their
// Unicode sense, "." any code point but a line feed), matched left to right without overlap:
//   bold            (\*\*|__)(?=\S)(.+?)(?<=\S)(\1)
//   strikethrough   (~~)(?=\S)(.+?)(?<=\S)(~~)
//   star italic     (?<!\*)(\*)(?![\s*])(.+?)(?<![\s*])(\*)(?!\*)
//   underscore      (?<![\w_])(_)(?![\s_])(.+?)(?<![\s_])(_)(?![\w_])
// A lazy match from an opener ends at the first closer after at least one code point of content,
// provided no line feed comes before it. Whether a position can close depends only on its
// neighbours, and openers are tried left to right, so the searches for the next closer and the
// next line feed only ever move forwards: each character is looked at a bounded number of times.
class EmphasisScanner {
public:
    enum class Rule { bold, strikethrough, starItalic, underscoreItalic };

    explicit EmphasisScanner(QStringView text) : m_text(text) {}

    // Calls visit(open, close, delimiterLength) for each match of the rule, left to right: the
    // opening delimiter starts at open, the closing one at close.
    template <typename Visit>
    void forEachMatch(Rule rule, const Visit &visit) const
    {
        const qsizetype n = m_text.size();
        const qsizetype delimiter = rule == Rule::bold || rule == Rule::strikethrough ? 2 : 1;
        // Bold opens with "**" or "__" and closes with the same pair: one search per character.
        const std::array<QChar, 2> characters = rule == Rule::bold ? std::array<QChar, 2>{u'*', u'_'}
                                                : rule == Rule::strikethrough
                                                    ? std::array<QChar, 2>{u'~', u'~'}
                                                : rule == Rule::starItalic
                                                    ? std::array<QChar, 2>{u'*', u'*'}
                                                    : std::array<QChar, 2>{u'_', u'_'};
        // nextCloser[k]: the first closer of characters[k] at or after the last position asked
        // for (n when none); nextLineFeed likewise. Positions asked for never decrease.
        std::array<qsizetype, 2> nextCloser = {-1, -1};
        qsizetype nextLineFeed = -1;
        auto firstCloserFrom = [&](int kind, qsizetype from) {
            if (nextCloser[kind] < from) {
                qsizetype at = from;
                while (at < n && !closes(rule, characters[kind], at))
                    ++at;
                nextCloser[kind] = at;
            }
            return nextCloser[kind];
        };
        auto firstLineFeedFrom = [&](qsizetype from) {
            if (nextLineFeed < from) {
                qsizetype at = from;
                while (at < n && m_text[at] != u'\n')
                    ++at;
                nextLineFeed = at;
            }
            return nextLineFeed;
        };

        qsizetype at = 0;
        while (at < n) {
            const int kind = m_text[at] == characters[0] ? 0 : m_text[at] == characters[1] ? 1 : -1;
            if (kind < 0 || !opens(rule, at)) {
                ++at;
                continue;
            }
            const qsizetype contentStart = at + delimiter;
            const qsizetype close =
                firstCloserFrom(kind, contentStart + codePointLength(contentStart));
            if (close >= n || firstLineFeedFrom(contentStart) < close) {
                ++at;
                continue;
            }
            visit(at, close, delimiter);
            at = close + delimiter;
        }
    }

private:
    static constexpr char32_t kNone = 0xFFFFFFFF;

    // \s with Unicode properties: separators, the ASCII and Unicode line breaks, tab and
    // U+180E (listed among horizontal spaces although no longer a separator).
    static bool isSpace(char32_t c) { return c != kNone && (QChar::isSpace(c) || c == 0x180E); }
    // \w with Unicode properties, plus the underscore: letters, numbers and "_".
    static bool isWord(char32_t c)
    {
        return c != kNone && (c == u'_' || QChar::isLetterOrNumber(c));
    }

    // The code point starting at i, or kNone at the end.
    char32_t codePointAt(qsizetype i) const
    {
        if (i >= m_text.size())
            return kNone;
        if (m_text[i].isHighSurrogate() && i + 1 < m_text.size() && m_text[i + 1].isLowSurrogate())
            return QChar::surrogateToUcs4(m_text[i], m_text[i + 1]);
        return m_text[i].unicode();
    }
    // The code point ending just before i, or kNone at the start.
    char32_t codePointBefore(qsizetype i) const
    {
        if (i <= 0)
            return kNone;
        if (m_text[i - 1].isLowSurrogate() && i >= 2 && m_text[i - 2].isHighSurrogate())
            return QChar::surrogateToUcs4(m_text[i - 2], m_text[i - 1]);
        return m_text[i - 1].unicode();
    }
    qsizetype codePointLength(qsizetype i) const { return codePointAt(i) > 0xFFFF ? 2 : 1; }

    // Whether the delimiter starting at i (its first character already checked) may open.
    bool opens(Rule rule, qsizetype i) const
    {
        switch (rule) {
        case Rule::bold:
        case Rule::strikethrough: {
            if (i + 1 >= m_text.size() || m_text[i + 1] != m_text[i])
                return false;
            const char32_t next = codePointAt(i + 2);
            return next != kNone && !isSpace(next);
        }
        case Rule::starItalic: {
            const char32_t next = codePointAt(i + 1);
            return codePointBefore(i) != u'*' && next != kNone && next != u'*' && !isSpace(next);
        }
        case Rule::underscoreItalic: {
            const char32_t next = codePointAt(i + 1);
            return !isWord(codePointBefore(i)) && next != kNone && next != u'_' && !isSpace(next);
        }
        }
        return false;
    }

    // Whether a delimiter of character c starting at i may close a match.
    bool closes(Rule rule, QChar c, qsizetype i) const
    {
        if (m_text[i] != c)
            return false;
        const char32_t before = codePointBefore(i);
        switch (rule) {
        case Rule::bold:
        case Rule::strikethrough:
            return i + 1 < m_text.size() && m_text[i + 1] == c && before != kNone
                   && !isSpace(before);
        case Rule::starItalic:
            return before != kNone && before != u'*' && !isSpace(before)
                   && codePointAt(i + 1) != u'*';
        case Rule::underscoreItalic:
            return before != kNone && before != u'_' && !isSpace(before)
                   && !isWord(codePointAt(i + 1));
        }
        return false;
    }

    QStringView m_text;
};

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

        if (trimmedBlanks(line).startsWith(u"```")) {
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

    // Code ranges come in order and never overlap, so the first one ending after a location is
    // the only one that can overlap a span starting there.
    auto overlapsCode = [&codeRanges](qsizetype location, qsizetype spanLength) {
        const auto code = std::upper_bound(
            codeRanges.cbegin(), codeRanges.cend(), location,
            [](qsizetype at, const Span &range) { return at < range.end(); });
        return code != codeRanges.cend() && code->location < location + spanLength;
    };

    // Text that is not valid UTF-16 matches no rule, as the regular expressions refuse it.
    if (!QStringView(range).isValidUtf16())
        return result;
    using Rule = EmphasisScanner::Rule;
    const std::pair<Rule, StyleKind> rules[] = {
        {Rule::bold, StyleKind::bold},
        {Rule::strikethrough, StyleKind::strikethrough},
        {Rule::starItalic, StyleKind::italic},
        {Rule::underscoreItalic, StyleKind::italic},
    };
    const EmphasisScanner scanner(range);
    for (const auto &[rule, kind] : rules) {
        scanner.forEachMatch(rule, [&](qsizetype open, qsizetype close, qsizetype delimiter) {
            if (overlapsCode(start + open, close + delimiter - open))
                return;
            const qsizetype contentStart = open + delimiter;
            result.append({start + open, delimiter, Style::of(StyleKind::marker)});
            result.append({start + contentStart, close - contentStart, Style::of(kind)});
            result.append({start + close, delimiter, Style::of(StyleKind::marker)});
        });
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
    if (markers.isEmpty())
        return text;

    // Marker ranges do not overlap, so the characters they cover are marked and the rest copied
    // once.
    std::vector<bool> removed(size_t(text.size()), false);
    bool disjoint = true;
    for (const Span &span : markers) {
        for (qsizetype i = span.location; i < span.end() && disjoint; ++i) {
            disjoint = !removed[size_t(i)];
            removed[size_t(i)] = true;
        }
    }
    if (disjoint) {
        QString result;
        result.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (!removed[size_t(i)])
                result.append(text[i]);
        }
        return result;
    }

    // Should ranges ever overlap, deleting from the end keeps the locations of the earlier ones
    // valid.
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
