#include "markdown/markdownhighlighter.h"

#include <QRegularExpression>

#include <algorithm>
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

// The emphasis rules, each with the meaning of the lazy pattern it replaces (\s and \w in their
// Unicode sense, "." any code point but a line feed), matched left to right without overlap:
//   bold            (\*\*|__)(?=\S)(.+?)(?<=\S)(\1)
//   strikethrough   (~~)(?=\S)(.+?)(?<=\S)(~~)
//   star italic     (?<!\*)(\*)(?![\s*])(.+?)(?<![\s*])(\*)(?!\*)
//   underscore      (?<![\w_])(_)(?![\s_])(.+?)(?<![\s_])(_)(?![\w_])
// A lazy match from an opener ends at the first closer after at least one code point of content,
// provided no line feed comes before it. Whether a position can close depends only on its
// neighbours, so the next closer after every position is found once from the right, and each
// opener is then settled in constant time.
class EmphasisScanner {
public:
    enum class Rule { bold, strikethrough, starItalic, underscoreItalic };

    struct Match {
        qsizetype open = 0;
        qsizetype close = 0;
        qsizetype delimiterLength = 0;
    };

    explicit EmphasisScanner(QStringView text) : m_text(text) {}

    QList<Match> matches(Rule rule) const
    {
        const qsizetype n = m_text.size();
        const qsizetype delimiter = rule == Rule::bold || rule == Rule::strikethrough ? 2 : 1;
        // nextCloser[c][i]: the first closer at or after i, for delimiter character c (bold has
        // two); n when there is none.
        const QList<QChar> characters = rule == Rule::bold ? QList<QChar>{u'*', u'_'}
                                        : rule == Rule::strikethrough ? QList<QChar>{u'~'}
                                        : rule == Rule::starItalic    ? QList<QChar>{u'*'}
                                                                      : QList<QChar>{u'_'};
        std::vector<std::vector<qsizetype>> nextCloser;
        for (const QChar c : characters) {
            std::vector<qsizetype> next(n + 1, n);
            for (qsizetype i = n - 1; i >= 0; --i)
                next[i] = closes(rule, c, i) ? i : next[i + 1];
            nextCloser.push_back(std::move(next));
        }
        std::vector<qsizetype> nextLineFeed(n + 1, n);
        for (qsizetype i = n - 1; i >= 0; --i)
            nextLineFeed[i] = m_text[i] == u'\n' ? i : nextLineFeed[i + 1];

        QList<Match> found;
        qsizetype at = 0;
        while (at < n) {
            const qsizetype kind = characters.indexOf(m_text[at]);
            if (kind < 0 || !opens(rule, at)) {
                ++at;
                continue;
            }
            const qsizetype contentStart = at + delimiter;
            const qsizetype earliestClose = contentStart + codePointLength(contentStart);
            const qsizetype close = earliestClose <= n ? nextCloser[kind][earliestClose] : n;
            if (close >= n || nextLineFeed[contentStart] < close) {
                ++at;
                continue;
            }
            found.append({at, close, delimiter});
            at = close + delimiter;
        }
        return found;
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
        for (const EmphasisScanner::Match &match : scanner.matches(rule)) {
            const qsizetype end = match.close + match.delimiterLength;
            if (overlapsCode(start + match.open, end - match.open))
                continue;
            const qsizetype contentStart = match.open + match.delimiterLength;
            result.append({start + match.open, match.delimiterLength, Style::of(StyleKind::marker)});
            result.append({start + contentStart, match.close - contentStart, Style::of(kind)});
            result.append({start + match.close, match.delimiterLength, Style::of(StyleKind::marker)});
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
    if (markers.isEmpty())
        return text;
    std::stable_sort(markers.begin(), markers.end(),
                     [](const Span &a, const Span &b) { return a.location < b.location; });

    // Marker ranges do not overlap, so the text is copied once around them.
    bool disjoint = true;
    for (qsizetype i = 1; i < markers.size() && disjoint; ++i)
        disjoint = markers[i - 1].end() <= markers[i].location;
    if (disjoint) {
        QString result;
        result.reserve(text.size());
        qsizetype kept = 0;
        for (const Span &span : markers) {
            result.append(QStringView(text).sliced(kept, span.location - kept));
            kept = span.end();
        }
        result.append(QStringView(text).sliced(kept));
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
