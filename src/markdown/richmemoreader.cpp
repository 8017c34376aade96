// Reading stored Markdown into rich memo paragraphs: the five line patterns, the inline parser
// and the fence rules.

#include "markdown/richmemodocument.h"
#include "markdown/richmemotext.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace quorlin::markdown {

namespace {

using Inline = RichMemoDocument::Inline;
using InlineBit = RichMemoDocument::InlineBit;
using InlineRun = RichMemoDocument::InlineRun;

using richmemotext::lineSeparator;

// The content as the characters of richmemotext::inlineCharacterBoundaries with what the parser
// asks of each one, so that an escape or a tag is only ever made of characters of their own: a
// backslash or "<" followed by a combining mark is one character and neither. A marker, ">" or
// "|" always stands alone.
class Clusters {
public:
    explicit Clusters(const QString &text) : m_text(text)
    {
        const std::vector<qsizetype> bounds = richmemotext::inlineCharacterBoundaries(text);
        const qsizetype n = qsizetype(bounds.size()) - 1;
        m_start.reserve(size_t(n + 1));
        m_unit.reserve(size_t(n));
        m_startsBlank.reserve(size_t(n));
        m_endsBlank.reserve(size_t(n));
        m_letterOrNumber.reserve(size_t(n));
        for (qsizetype i = 0; i < n; ++i) {
            const qsizetype begin = bounds[size_t(i)];
            const qsizetype length = bounds[size_t(i) + 1] - begin;
            const char32_t first = richmemotext::firstCodePoint(QStringView(text).sliced(begin, length));
            m_start.push_back(begin);
            m_unit.push_back(length == 1 ? text[begin].unicode() : char16_t(0));
            m_startsBlank.push_back(richmemotext::isMarkerBlank(first));
            // Every blank is one UTF-16 unit, and no half of a surrogate pair is one.
            m_endsBlank.push_back(richmemotext::isMarkerBlank(text[begin + length - 1].unicode()));
            m_letterOrNumber.push_back(QChar::isLetterOrNumber(first));
        }
        m_start.push_back(text.size());
        m_escaped.assign(size_t(n), false);
        qsizetype backslashes = 0;
        for (qsizetype i = 0; i < n; ++i) {
            m_escaped[size_t(i)] = backslashes % 2 == 1 && unit(i) != 0
                && RichMemoDocument::isEscapablePunctuation(QChar(unit(i)));
            backslashes = unit(i) == u'\\' ? backslashes + 1 : 0;
        }
    }

    qsizetype size() const { return qsizetype(m_unit.size()); }
    QStringView at(qsizetype i) const { return range(i, i + 1); }
    QStringView range(qsizetype begin, qsizetype end) const
    {
        return QStringView(m_text).sliced(m_start[size_t(begin)],
                                          m_start[size_t(end)] - m_start[size_t(begin)]);
    }
    // The UTF-16 unit of a one-unit cluster; 0 for a longer cluster.
    char16_t unit(qsizetype i) const { return m_unit[size_t(i)]; }
    bool is(qsizetype i, char16_t c) const { return i >= 0 && i < size() && unit(i) == c; }
    // Whether the character starts or ends with a blank: a marker opens before a character
    // that does not start with one and closes after one that does not end with one, so that a
    // blank with a mark on it (" \u0301") ends a style as the writer, which reads units, takes it.
    bool startsBlank(qsizetype i) const { return m_startsBlank[size_t(i)]; }
    bool endsBlank(qsizetype i) const { return m_endsBlank[size_t(i)]; }
    bool isLetterOrNumber(qsizetype i) const { return m_letterOrNumber[size_t(i)]; }
    // Whether the character is taken by the backslash escape before it.
    bool isEscaped(qsizetype i) const { return m_escaped[size_t(i)]; }

    bool spells(QStringView marker, qsizetype i) const
    {
        if (i + marker.size() > size())
            return false;
        for (qsizetype k = 0; k < marker.size(); ++k) {
            if (unit(i + k) != marker[k])
                return false;
        }
        return true;
    }

    // The length in clusters of the line-break tag starting at i, or 0.
    qsizetype lineBreakTagLength(qsizetype i) const
    {
        static constexpr std::array<std::u16string_view, 4> tags = {u"<br>", u"<br/>", u"<br />",
                                                                    u"<BR>"};
        for (std::u16string_view tag : tags) {
            if (spells(QStringView(tag.data(), qsizetype(tag.size())), i))
                return qsizetype(tag.size());
        }
        return 0;
    }

    bool isEscape(qsizetype i) const
    {
        return unit(i) == u'\\' && i + 1 < size() && unit(i + 1) != 0
            && RichMemoDocument::isEscapablePunctuation(QChar(unit(i + 1)));
    }

private:
    const QString &m_text;
    std::vector<qsizetype> m_start;
    std::vector<char16_t> m_unit;
    std::vector<bool> m_startsBlank;
    std::vector<bool> m_endsBlank;
    std::vector<bool> m_letterOrNumber;
    std::vector<bool> m_escaped;
};

struct Marker {
    QStringView text;
    InlineBit option;
    bool underscore;
};

// The index of the single "*" in markers().
constexpr size_t italicStarMarker = 4;

// The markers in the order they are tried. "***" comes first and is handled on its own.
const std::array<Marker, 6> &markers()
{
    static const std::array<Marker, 6> table = {{
        {u"***", InlineBit::bold, false},
        {u"~~", InlineBit::strikethrough, false},
        {u"**", InlineBit::bold, false},
        {u"__", InlineBit::bold, true},
        {u"*", InlineBit::italic, false},
        {u"_", InlineBit::italic, true},
    }};
    return table;
}

class InlineParser {
public:
    explicit InlineParser(const QString &content) : m_c(content) {}

    // The runs, or none when a marker was left open.
    std::optional<QList<InlineRun>> parse();

private:
    struct Open {
        InlineBit option;
        qsizetype marker; // index into markers()
    };

    void flush(Inline style)
    {
        if (!m_pending.isEmpty()) {
            m_runs.append({m_pending, style});
            m_pending.clear();
        }
    }

    bool canClose(const Marker &m, qsizetype j) const;
    bool canOpen(qsizetype marker, qsizetype i);
    // The first backtick at or after from; with unescapedOnly, the first one not escaped.
    qsizetype nextBacktick(qsizetype from, bool unescapedOnly = false);
    bool tryTriple(qsizetype &i);
    bool trySingle(qsizetype &i);

    Clusters m_c;
    QString m_pending;
    Inline m_active;
    std::vector<Open> m_stack;
    QList<InlineRun> m_runs;
    // Built on first use, from the end: the first backtick (any, and unescaped), and the first
    // place each marker can close, at or after each index (size() + 1 when there is none). They
    // keep the look-ahead for a closer linear on long lines full of openers.
    std::array<std::vector<qsizetype>, 2> m_nextBacktick;
    std::array<std::vector<qsizetype>, 6> m_nextCloser;
};

bool InlineParser::canClose(const Marker &m, qsizetype j) const
{
    if (j < 1 || m_c.endsBlank(j - 1))
        return false;
    const qsizetype after = j + m.text.size();
    if (m.underscore && after < m_c.size() && m_c.isLetterOrNumber(after))
        return false;
    // An escaped "*" before the closer is text, not half of a "**". A star followed by another
    // is half of a "**", except as the first of a "***", which closes an italic (tryTriple).
    if (m.text == u"*"
        && ((m_c.is(after, u'*') && !m_c.spells(u"***", j))
            || (m_c.is(j - 1, u'*') && !m_c.isEscaped(j - 1))))
        return false;
    return true;
}

qsizetype InlineParser::nextBacktick(qsizetype from, bool unescapedOnly)
{
    const qsizetype n = m_c.size();
    std::vector<qsizetype> &next = m_nextBacktick[unescapedOnly ? 1 : 0];
    if (next.empty()) {
        next.assign(size_t(n + 2), n + 1);
        for (qsizetype j = n - 1; j >= 0; --j) {
            const bool stops = m_c.unit(j) == u'`' && !(unescapedOnly && m_c.isEscaped(j));
            next[size_t(j)] = stops ? j : next[size_t(j) + 1];
        }
    }
    return next[size_t(std::min(from, n + 1))];
}

bool InlineParser::canOpen(qsizetype marker, qsizetype i)
{
    const Marker &m = markers()[size_t(marker)];
    const qsizetype n = m_c.size();
    const qsizetype length = m.text.size();
    if (i + length >= n || m_c.startsBlank(i + length))
        return false;
    if (m.underscore && i >= 1 && m_c.isLetterOrNumber(i - 1))
        return false;
    std::vector<qsizetype> &closers = m_nextCloser[size_t(marker)];
    if (closers.empty()) {
        closers.assign(size_t(n + 2), n + 1);
        for (qsizetype j = n - 1; j >= 0; --j) {
            const bool closes = m_c.spells(m.text, j) && canClose(m, j);
            closers[size_t(j)] = closes ? j : closers[size_t(j) + 1];
        }
    }
    // At least one character of content; the search gives up at the first backtick that could
    // start a code span. An escaped one cannot, and stopping there would make styled text
    // holding a backtick unwritable.
    const qsizetype from = std::min(i + length + 1, n + 1);
    return closers[size_t(from)] < nextBacktick(from, true);
}

// "***" closes a bold and an italic open on top of each other, in either order ("*a **b***" as
// well as "**a *b***"); with only an italic on top, its first star closes the italic and the
// other two are read next, so that "*a***b**" is italic "a" and then bold "b".
bool InlineParser::tryTriple(qsizetype &i)
{
    if (!m_c.spells(u"***", i))
        return false;
    const qsizetype depth = qsizetype(m_stack.size());
    const auto markerAt = [this](qsizetype k) { return markers()[size_t(m_stack[size_t(k)].marker)].text; };
    const bool closable = i >= 1 && !m_c.endsBlank(i - 1);
    if (closable && depth >= 2
        && ((markerAt(depth - 1) == u"*" && markerAt(depth - 2) == u"**")
            || (markerAt(depth - 1) == u"**" && markerAt(depth - 2) == u"*"))) {
        flush(m_active);
        m_stack.resize(size_t(depth - 2));
        m_active &= ~Inline(InlineBit::bold | InlineBit::italic);
        i += 3;
        return true;
    }
    if (depth >= 1 && markerAt(depth - 1) == u"*" && canClose(markers()[italicStarMarker], i)) {
        flush(m_active);
        m_stack.pop_back();
        m_active &= ~Inline(InlineBit::italic);
        i += 1;
        return true;
    }
    if (!m_active.testAnyFlags(InlineBit::bold | InlineBit::italic) && canOpen(0, i)) {
        flush(m_active);
        m_stack.push_back({InlineBit::bold, 2});
        m_stack.push_back({InlineBit::italic, 4});
        m_active |= InlineBit::bold | InlineBit::italic;
        i += 3;
        return true;
    }
    return false;
}

bool InlineParser::trySingle(qsizetype &i)
{
    const Inline saved = m_active;
    for (qsizetype k = 1; k < qsizetype(markers().size()); ++k) {
        const Marker &m = markers()[size_t(k)];
        if (!m_c.spells(m.text, i))
            continue;
        if (!m_stack.empty() && markers()[size_t(m_stack.back().marker)].text == m.text
            && canClose(m, i)) {
            flush(saved);
            m_stack.pop_back();
            m_active = saved & ~Inline(m.option);
            i += m.text.size();
            return true;
        }
        if (!saved.testFlag(m.option) && canOpen(k, i)) {
            flush(saved);
            m_stack.push_back({m.option, k});
            m_active = saved | m.option;
            i += m.text.size();
            return true;
        }
    }
    return false;
}

std::optional<QList<InlineRun>> InlineParser::parse()
{
    const qsizetype n = m_c.size();
    qsizetype i = 0;
    while (i < n) {
        if (m_c.isEscape(i)) {
            m_pending.append(m_c.at(i + 1));
            i += 2;
            continue;
        }
        if (const qsizetype tag = m_c.unit(i) == u'<' ? m_c.lineBreakTagLength(i) : 0) {
            m_pending.append(QChar(lineSeparator));
            i += tag;
            continue;
        }
        if (m_c.unit(i) == u'`') {
            const qsizetype k = nextBacktick(i + 1);
            if (k < n && k > i + 1) {
                flush(m_active);
                m_runs.append({m_c.range(i + 1, k).toString(), m_active | InlineBit::code});
                i = k + 1;
                continue;
            }
        }
        if (tryTriple(i) || trySingle(i))
            continue;
        m_pending.append(m_c.at(i));
        ++i;
    }
    flush(m_active);
    if (!m_stack.empty())
        return std::nullopt;
    return m_runs;
}

bool mayHoldMarkup(QStringView text)
{
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
        case u'<':
        case u'`':
        case u'*':
        case u'_':
        case u'~':
            return true;
        default:
            break;
        }
    }
    return false;
}

// A character the line patterns may start with, after blanks: "#", ">", a list marker or an
// ASCII digit. Lines starting otherwise are body without trying the patterns.
bool mayStartBlock(QStringView line)
{
    for (QChar c : line) {
        if (c == u' ' || c == u'\t')
            continue;
        const char16_t u = c.unicode();
        return u == u'#' || u == u'>' || u == u'-' || u == u'*' || u == u'+'
            || (u >= u'0' && u <= u'9');
    }
    return false;
}

RichMemoParagraph paragraphOf(RichMemoDocument::Block block, const QList<InlineRun> &runs)
{
    RichMemoParagraph paragraph{block, {}, {}};
    for (const InlineRun &run : runs) {
        if (run.text.isEmpty())
            continue;
        paragraph.text.append(run.text);
        if (!paragraph.runs.isEmpty() && paragraph.runs.last().style == run.style)
            paragraph.runs.last().length += int(run.text.size());
        else
            paragraph.runs.append({int(run.text.size()), run.style});
    }
    return paragraph;
}

} // namespace

int RichMemoDocument::indentDepth(QStringView indent)
{
    qsizetype width = 0;
    for (QChar c : indent)
        width += c == u'\t' ? 2 : 1;
    return int(std::min<qsizetype>(width / 2, maxDepth));
}

RichMemoDocument::Line RichMemoDocument::parseLine(const QString &line)
{
    if (!mayStartBlock(line))
        return {Block::body(), line};
    static const QRegularExpression heading(QStringLiteral("^(#{1,6})[ \\t]+(.*)$"));
    static const QRegularExpression quote(QStringLiteral("^[ \\t]*>[ \\t]?(.*)$"));
    static const QRegularExpression checklist(
        QStringLiteral("^([ \\t]*)[-*+][ \\t]+\\[([ xX])\\][ \\t]?(.*)$"));
    static const QRegularExpression bullet(QStringLiteral("^([ \\t]*)[-*+][ \\t]+(.*)$"));
    static const QRegularExpression numbered(QStringLiteral("^([ \\t]*)\\d{1,3}[.)][ \\t]+(.*)$"));

    if (const auto m = heading.match(line); m.hasMatch())
        return {Block::heading(int(m.capturedLength(1))), m.captured(2)};
    if (const auto m = quote.match(line); m.hasMatch())
        return {Block::quote(), m.captured(1)};
    if (const auto m = checklist.match(line); m.hasMatch())
        return {Block::checklist(indentDepth(m.capturedView(1)), m.capturedView(2) != u" "),
                m.captured(3)};
    if (const auto m = bullet.match(line); m.hasMatch())
        return {Block::bullet(indentDepth(m.capturedView(1))), m.captured(2)};
    if (const auto m = numbered.match(line); m.hasMatch())
        return {Block::numbered(indentDepth(m.capturedView(1))), m.captured(2)};
    return {Block::body(), line};
}

QList<RichMemoDocument::InlineRun> RichMemoDocument::parseInline(const QString &content)
{
    if (content.isEmpty())
        return {};
    if (!mayHoldMarkup(content))
        return {{content, Inline()}};
    InlineParser parser(content);
    if (std::optional<QList<InlineRun>> runs = parser.parse())
        return *std::move(runs);
    // A marker never closed: the line shows its markers as typed.
    return {{plainInline(content), Inline()}};
}

QString RichMemoDocument::plainInline(const QString &content)
{
    if (!content.contains(u'\\') && !content.contains(u'<'))
        return content;
    const Clusters c(content);
    QString result;
    result.reserve(content.size());
    for (qsizetype i = 0; i < c.size();) {
        if (c.isEscape(i)) {
            result.append(c.at(i + 1));
            i += 2;
        } else if (const qsizetype tag = c.unit(i) == u'<' ? c.lineBreakTagLength(i) : 0) {
            result.append(QChar(lineSeparator));
            i += tag;
        } else {
            result.append(c.at(i));
            ++i;
        }
    }
    return result;
}

QList<RichMemoParagraph> RichMemoDocument::fromMarkdown(const QString &markdown)
{
    QString text = markdown;
    if (text.contains(u'\r')) {
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(u'\r', u'\n');
    }
    if (text.contains(QChar(lineSeparator)))
        text.replace(QChar(lineSeparator), QStringLiteral("<br>"));

    const QList<QStringView> lines = QStringView(text).split(u'\n');
    QList<RichMemoParagraph> paragraphs;
    paragraphs.reserve(lines.size());
    bool fenced = false;
    for (QStringView line : lines) {
        const QStringView trimmed = richmemotext::withoutLeadingBlanks(line);
        bool literal = fenced;
        if (trimmed.startsWith(u"```") || trimmed.startsWith(u"~~~")) {
            fenced = !fenced;
            literal = true;
        } else if (trimmed.startsWith(u'|')) {
            literal = true;
        }
        if (literal) {
            paragraphs.append(paragraphOf(Block::literal(), {{line.toString(), Inline()}}));
            continue;
        }
        const Line parsed = parseLine(line.toString());
        paragraphs.append(paragraphOf(parsed.block, parseInline(parsed.content)));
    }
    return paragraphs;
}

} // namespace quorlin::markdown
