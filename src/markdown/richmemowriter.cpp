// Writing rich memo paragraphs back as Markdown: line prefixes and numbering, inline markers,
// and escaping only where a line would not read back the same.

#include "markdown/blanks.h"
#include "markdown/richmemodocument.h"
#include "markdown/richmemotext.h"

#include <algorithm>
#include <array>
#include <vector>

namespace quorlin::markdown {

namespace {

using Block = RichMemoDocument::Block;
using Kind = RichMemoDocument::Block::Kind;
using Inline = RichMemoDocument::Inline;
using InlineBit = RichMemoDocument::InlineBit;
using richmemotext::lineSeparator;

// A run of the paragraph as the writer sees it: a slice of the text and its styles.
struct Piece {
    QStringView text;
    Inline style;
};

// The paragraph's runs cut to its text (characters past the last run are plain), with empty
// runs dropped, code stripped of the other styles (code wins: a span holds no markers) and
// neighbours of one style joined.
QList<Piece> piecesOf(const RichMemoParagraph &paragraph)
{
    const QStringView text(paragraph.text);
    QList<Piece> pieces;
    qsizetype at = 0;
    auto add = [&](qsizetype length, Inline style) {
        if (length <= 0)
            return;
        if (style.testFlag(InlineBit::code))
            style = InlineBit::code;
        if (!pieces.isEmpty() && pieces.last().style == style)
            pieces.last().text = text.sliced(at - pieces.last().text.size(),
                                             pieces.last().text.size() + length);
        else
            pieces.append({text.sliced(at, length), style});
        at += length;
    };
    for (const RichMemoParagraph::Run &run : paragraph.runs)
        add(std::min<qsizetype>(run.length, text.size() - at), run.style);
    add(text.size() - at, Inline());
    return pieces;
}

bool isCodeBreak(QChar c)
{
    return c == u'`' || c == QChar(lineSeparator);
}

// White space as the reader sees it beside a marker: a marker cannot open before it nor close
// after it. A line break is written as a tag, and is no blank there either.
bool isMarkerBlank(QChar c)
{
    return richmemotext::isMarkerBlank(c.unicode());
}

// What reading the written line can give back: a code run with its other styles dropped (code
// wins), and its backticks and line breaks, which a code span cannot hold, as plain characters.
QList<RichMemoDocument::InlineRun> writtenRuns(const RichMemoParagraph &paragraph)
{
    QList<RichMemoDocument::InlineRun> runs;
    auto add = [&runs](QStringView text, Inline style) {
        if (text.isEmpty())
            return;
        if (!runs.isEmpty() && runs.last().style == style)
            runs.last().text.append(text);
        else
            runs.append({text.toString(), style});
    };
    for (const Piece &piece : piecesOf(paragraph)) {
        if (!piece.style.testFlag(InlineBit::code)) {
            add(piece.text, piece.style);
            continue;
        }
        qsizetype start = 0;
        for (qsizetype i = 0; i < piece.text.size(); ++i) {
            if (!isCodeBreak(piece.text[i]))
                continue;
            add(piece.text.sliced(start, i - start), InlineBit::code);
            add(piece.text.sliced(i, 1), Inline());
            start = i + 1;
        }
        add(piece.text.sliced(start), InlineBit::code);
    }
    return runs;
}

QList<RichMemoDocument::InlineRun> readRuns(const QString &content)
{
    QList<RichMemoDocument::InlineRun> runs;
    for (RichMemoDocument::InlineRun &run : RichMemoDocument::parseInline(content)) {
        if (run.text.isEmpty())
            continue;
        if (!runs.isEmpty() && runs.last().style == run.style)
            runs.last().text.append(run.text);
        else
            runs.append(std::move(run));
    }
    return runs;
}

// The style of each UTF-16 unit of runs, and their text.
std::vector<int> unitStyles(const QList<RichMemoDocument::InlineRun> &runs, QString *text)
{
    std::vector<int> styles;
    for (const RichMemoDocument::InlineRun &run : runs) {
        text->append(run.text);
        styles.insert(styles.end(), size_t(run.text.size()), run.style.toInt());
    }
    return styles;
}

// Whether the runs read from content give the paragraph back as it was written: the same text,
// every character but a blank with its style, and every blank with no style it lacked. A marker
// can neither close after a blank nor open before one, so a blank at the edge of a style may
// lose that style; it never gains one.
bool readsBackAsWritten(const QString &content, const RichMemoParagraph &paragraph)
{
    QString readText;
    QString writtenText;
    const std::vector<int> read = unitStyles(readRuns(content), &readText);
    const std::vector<int> written = unitStyles(writtenRuns(paragraph), &writtenText);
    if (readText != writtenText)
        return false;
    for (size_t k = 0; k < read.size(); ++k) {
        const bool blank = isMarkerBlank(readText[qsizetype(k)]);
        if (blank ? (read[k] & ~written[k]) != 0 : read[k] != written[k])
            return false;
    }
    return true;
}

QString withLineBreakTags(QStringView text)
{
    QString result = text.toString();
    if (result.contains(QChar(lineSeparator)))
        result.replace(QChar(lineSeparator), QStringLiteral("<br>"));
    return result;
}

// A code run as spans, with its backticks and line breaks written between them as plain text
// ("\`" when escaping, "<br>"): inside a span the one would end it early and the other would
// read back as four characters. Unescaped, a backtick next to a span reads back as itself, and
// where it would not the escaped form is written instead.
void writeCode(QString &out, QStringView text, bool escaped)
{
    qsizetype start = 0;
    auto span = [&](qsizetype end) {
        if (end > start)
            out.append(u'`').append(text.sliced(start, end - start)).append(u'`');
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isCodeBreak(text[i]))
            continue;
        span(i);
        if (text[i] == u'`')
            out.append(escaped ? QStringLiteral("\\`") : QStringLiteral("`"));
        else
            out.append(QStringLiteral("<br>"));
        start = i + 1;
    }
    span(text.size());
}

constexpr std::array<InlineBit, 3> openingOrder = {InlineBit::strikethrough, InlineBit::bold,
                                                   InlineBit::italic};

QStringView markerOf(InlineBit option)
{
    switch (option) {
    case InlineBit::strikethrough:
        return u"~~";
    case InlineBit::bold:
        return u"**";
    default:
        return u"*";
    }
}

// The open markers of one paragraph, innermost last.
class MarkerStack {
public:
    explicit MarkerStack(QString &out) : m_out(out) {}

    bool holds(InlineBit option) const
    {
        return std::find(m_open.cbegin(), m_open.cend(), option) != m_open.cend();
    }

    // Closing markers go before any blanks the output ends with: blank-only runs may have kept
    // a marker open, and a marker after a blank would not close when read, leaving its stars
    // in the text.
    void closeDownTo(size_t height)
    {
        if (m_open.size() <= height)
            return;
        qsizetype at = m_out.size();
        while (at > 0 && isMarkerBlank(m_out[at - 1]))
            --at;
        QString markers;
        while (m_open.size() > height) {
            markers.append(markerOf(m_open.back()));
            m_open.pop_back();
        }
        m_out.insert(at, markers);
    }

    // Closes the lowest open marker whose option `kept` lacks, and everything opened inside it;
    // before code, every marker.
    void closeFor(Inline kept)
    {
        if (kept.testFlag(InlineBit::code)) {
            closeDownTo(0);
            return;
        }
        for (size_t k = 0; k < m_open.size(); ++k) {
            if (!kept.testFlag(m_open[k])) {
                closeDownTo(k);
                return;
            }
        }
    }

    void open(Inline style)
    {
        for (InlineBit option : openingOrder) {
            if (style.testFlag(option) && !holds(option)) {
                m_out.append(markerOf(option));
                m_open.push_back(option);
            }
        }
    }

private:
    QString &m_out;
    std::vector<InlineBit> m_open;
};

// Whether content starts, after blanks, the way a list, heading, quote, fence or table line
// does, so that a body paragraph written as it is would read back as another block.
bool startsLikeBlock(const QString &content)
{
    const QStringView rest = richmemotext::withoutLeadingBlanks(content);
    if (rest.startsWith(u"```") || rest.startsWith(u"~~~") || rest.startsWith(u'|'))
        return true;
    if (rest.isEmpty() || !(QStringView(u"-*+#>`~").contains(rest[0])
                            || QChar::isNumber(richmemotext::firstCodePoint(rest))))
        return false;
    return RichMemoDocument::parseLine(content).block != Block::body();
}

// A bullet whose content starts "[ ]", "[x]" or "[X]" would read back as a checklist item; the
// bracket is escaped instead.
QString withCheckboxEscaped(const QString &content)
{
    qsizetype i = 0;
    while (i < content.size() && isSpaceOrTab(content[i]))
        ++i;
    const QStringView rest = QStringView(content).sliced(i);
    if (rest.size() < 3 || rest[0] != u'[' || rest[2] != u']'
        || !(rest[1] == u' ' || rest[1] == u'x' || rest[1] == u'X'))
        return content;
    QString escaped = content;
    escaped.insert(i, u'\\');
    return escaped;
}

QList<int> cacheRuns(const RichMemoParagraph &paragraph)
{
    QList<int> runs;
    runs.reserve(paragraph.runs.size() * 2);
    for (const RichMemoParagraph::Run &run : paragraph.runs)
        runs << run.length << run.style.toInt();
    return runs;
}

QString contentMarkdown(const RichMemoParagraph &paragraph)
{
    if (paragraph.text.isEmpty())
        return {};
    if (paragraph.block == Block::literal())
        return RichMemoDocument::inlineMarkdown(paragraph, false);
    const QString plain = RichMemoDocument::inlineMarkdown(paragraph, false);
    if (RichMemoDocument::roundTrips(plain, paragraph))
        return plain;
    const QString escaped = RichMemoDocument::escapeLeadingMarker(
        RichMemoDocument::inlineMarkdown(paragraph, true), paragraph.block);
    if (RichMemoDocument::roundTrips(escaped, paragraph))
        return escaped;
    // Markers that pair otherwise than they were written would show as stray stars in the text
    // or style other characters; the styles of this one paragraph are given up instead, its
    // text kept exactly.
    const RichMemoParagraph unstyled{paragraph.block, paragraph.text, {}};
    return RichMemoDocument::escapeLeadingMarker(RichMemoDocument::inlineMarkdown(unstyled, true),
                                                 paragraph.block);
}

QString cachedContentMarkdown(const RichMemoParagraph &paragraph,
                              RichMemoDocument::LineCache *cache)
{
    if (!cache || paragraph.text.isEmpty())
        return contentMarkdown(paragraph);
    RichMemoDocument::LineCache::Key key{paragraph.text, cacheRuns(paragraph),
                                         paragraph.block == Block::literal(),
                                         paragraph.block == Block::body()};
    if (const auto found = cache->lines.constFind(key); found != cache->lines.cend())
        return *found;
    QString content = contentMarkdown(paragraph);
    if (cache->lines.size() > RichMemoDocument::LineCache::limit)
        cache->lines.clear();
    cache->lines.insert(std::move(key), content);
    return content;
}

} // namespace

QString RichMemoDocument::toMarkdown(const QList<RichMemoParagraph> &paragraphs, LineCache *cache)
{
    std::array<int, maxDepth + 1> counters{};
    QString out;
    for (qsizetype index = 0; index < paragraphs.size(); ++index) {
        const RichMemoParagraph &paragraph = paragraphs[index];
        if (index > 0)
            out.append(u'\n');
        const QString content = cachedContentMarkdown(paragraph, cache);
        const Block &block = paragraph.block;
        const int depth = block.depth();
        if (block.kind() == Kind::numbered) {
            ++counters[size_t(depth)];
            std::fill(counters.begin() + depth + 1, counters.end(), 0);
            out.append(QString(2 * depth, u' ')).append(QString::number(counters[size_t(depth)]));
            out.append(QStringLiteral(". ")).append(content);
            continue;
        }
        if (!paragraph.text.isEmpty()) {
            const bool list = block.kind() == Kind::bullet || block.kind() == Kind::checklist;
            std::fill(counters.begin() + (list ? depth : 0), counters.end(), 0);
        }
        switch (block.kind()) {
        case Kind::heading:
            out.append(QString(block.level(), u'#')).append(u' ').append(content);
            break;
        case Kind::bullet:
            out.append(QString(2 * depth, u' ')).append(QStringLiteral("- "));
            out.append(withCheckboxEscaped(content));
            break;
        case Kind::checklist:
            out.append(QString(2 * depth, u' '));
            out.append(block.checked() ? QStringLiteral("- [x] ") : QStringLiteral("- [ ] "));
            out.append(content);
            break;
        case Kind::quote:
            out.append(QStringLiteral("> ")).append(content);
            break;
        default:
            out.append(content);
            break;
        }
    }
    return out;
}

QString RichMemoDocument::inlineMarkdown(const RichMemoParagraph &paragraph, bool escaped)
{
    if (paragraph.text.isEmpty())
        return {};
    // A line break in a literal line becomes a line end: the line splits and keeps its text,
    // where "<br>" would read back as those four characters.
    if (paragraph.block == Block::literal()) {
        QString text = paragraph.text;
        return text.replace(QChar(lineSeparator), u'\n');
    }
    const QList<Piece> pieces = piecesOf(paragraph);
    QString out;
    out.reserve(paragraph.text.size() + 16);
    MarkerStack stack(out);
    for (qsizetype index = 0; index < pieces.size(); ++index) {
        const Inline style = pieces[index].style;
        const Inline next = index + 1 < pieces.size() ? pieces[index + 1].style : Inline();
        if (style.testFlag(InlineBit::code)) {
            stack.closeDownTo(0);
            writeCode(out, pieces[index].text, escaped);
            continue;
        }
        const QString t = escaped ? escapeInline(pieces[index].text)
                                  : withLineBreakTags(pieces[index].text);
        qsizetype begin = 0;
        qsizetype end = t.size();
        while (begin < end && isMarkerBlank(t[begin]))
            ++begin;
        while (end > begin && isMarkerBlank(t[end - 1]))
            --end;
        if (begin == end) {
            // Blanks keep only the markers both they and the next run have: a blank between two
            // bold words that is not bold itself closes the bold before it ("**a** **b**").
            stack.closeFor(style & next);
            out.append(t);
            continue;
        }
        stack.closeFor(style);
        out.append(QStringView(t).first(begin));
        stack.open(style);
        out.append(QStringView(t).sliced(begin, end - begin));
        if (end < t.size()) {
            stack.closeFor(next);
            out.append(QStringView(t).sliced(end));
        }
    }
    stack.closeDownTo(0);
    return out;
}

QString RichMemoDocument::escapeInline(QStringView text)
{
    auto special = [](QChar c) {
        return c == u'\\' || c == u'*' || c == u'_' || c == u'~' || c == u'`' || c == u'<';
    };
    if (std::none_of(text.cbegin(), text.cend(),
                     [&](QChar c) { return special(c) || c == QChar(lineSeparator); }))
        return text.toString();
    // Only a character standing as one of its own can be read as markup; a "<" or backslash
    // joined to a following mark reads as text already, and a backslash before it would stay
    // visible. A marker character always stands alone, as the reader takes it.
    const std::vector<qsizetype> bounds = richmemotext::inlineCharacterBoundaries(text);
    QString out;
    out.reserve(text.size() + 8);
    for (size_t k = 0; k + 1 < bounds.size(); ++k) {
        const QStringView cluster = text.sliced(bounds[k], bounds[k + 1] - bounds[k]);
        if (cluster.size() == 1 && cluster[0] == QChar(lineSeparator)) {
            out.append(QStringLiteral("<br>"));
            continue;
        }
        if (cluster.size() == 1 && special(cluster[0]))
            out.append(u'\\');
        out.append(cluster);
    }
    return out;
}

bool RichMemoDocument::roundTrips(const QString &content, const RichMemoParagraph &paragraph)
{
    if (paragraph.block == Block::body() && startsLikeBlock(content))
        return false;
    // Plain text without a character that could form markup reads back as itself. Styled text
    // is read in any case: its markers are characters too, which may pair otherwise.
    const QList<Piece> pieces = piecesOf(paragraph);
    const bool plain = pieces.isEmpty() || (pieces.size() == 1 && pieces.first().style == Inline());
    if (plain && content == paragraph.text
        && std::none_of(paragraph.text.cbegin(), paragraph.text.cend(), [](QChar c) {
               return c == u'*' || c == u'<' || c == u'\\' || c == u'_' || c == u'`' || c == u'~'
                   || c == QChar(lineSeparator);
           }))
        return true;
    return readsBackAsWritten(content, paragraph);
}

QString RichMemoDocument::escapeLeadingMarker(const QString &content, const Block &block)
{
    if (block != Block::body() || !startsLikeBlock(content))
        return content;
    const qsizetype lead = content.size() - richmemotext::withoutLeadingBlanks(content).size();
    const QChar first = content[lead];
    if (isEscapablePunctuation(first))
        return QString(content).insert(lead, u'\\');
    if (QChar::isNumber(richmemotext::firstCodePoint(QStringView(content).sliced(lead)))) {
        qsizetype stop = lead;
        while (stop < content.size() && content[stop] != u'.' && content[stop] != u')')
            ++stop;
        if (stop < content.size())
            return QString(content).insert(stop, u'\\');
    }
    return content;
}

} // namespace quorlin::markdown
