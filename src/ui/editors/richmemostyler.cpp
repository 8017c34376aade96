/*
 * Turns the block kinds and inline bits stored in a QTextDocument into fonts, margins, line
 * heights, links and colours. The full restyle numbers the paragraphs, works out their indents and
 * hands each to visit, which compares stored stamps, numbers and links with the wanted ones and
 * calls repaint only on a difference. Format changes run inside one edit block opened by Pass;
 * colours go into the text layouts after it closes, outside the document's own formats.
 * restyleWithin takes the short way for an edit inside one paragraph and returns nullopt when the
 * full pass has to run.
 */
#include "ui/editors/richmemostyler.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/editors/markdownrenderer.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

namespace quorlin::ui::editors {

namespace {

using Kind = RichMemoStyler::Block::Kind;
using InlineBit = markdown::RichMemoDocument::InlineBit;

// Shared by all stylers in the process. While it is set, koreanFamily returns an empty string and
// baselineOffset neither reads nor fills its cache, so measurements without the face do not stay
// behind.
bool koreanFaceIgnored = false;

qreal roundHalfAway(qreal value)
{
    return std::round(value); // std::round rounds half away from zero
}

// A font at a size in design points with a weight.
QFont sized(qreal points, QFont::Weight weight)
{
    return design::designFont(points, weight);
}

// The Korean face at a size, when installed and not ignored.
std::optional<QFont> koreanFace(const RichMemoStyler::Block &block, qreal points)
{
    const QString family = RichMemoStyler::koreanFamily();
    if (family.isEmpty())
        return std::nullopt;
    // Uses the heading and body weights of baseFont, so naturalLineHeight compares two faces at
    // the same size and weight.
    QFont face = sized(points, block.kind() == Kind::heading
                                   ? (block.level() == 1 ? QFont::Bold : QFont::DemiBold)
                                   : QFont::Normal);
    face.setFamilies({family});
    return face;
}

// The web addresses of a paragraph's text: http or https, up to white space, trailing
// punctuation left out.
QList<QPair<int, int>> findLinks(const QString &text)
{
    // The look-behind rejects an address glued to a word character or a slash. With Unicode
    // properties on, \w covers Hangul too, so an address directly after a Korean syllable without
    // a space is not matched.
    static const QRegularExpression address(
        QStringLiteral("(?<![\\w/])https?://\\S+"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    static const QString trailing = QStringLiteral(")].,;:!?\"'》」』");
    QList<QPair<int, int>> found;
    auto it = address.globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        int length = int(match.capturedLength());
        // Strips from the end one character at a time: an address followed by ")." loses both,
        // while the same characters in its middle stay.
        while (length > 0 && trailing.contains(text[match.capturedStart() + length - 1]))
            --length;
        const QString candidate = text.mid(match.capturedStart(), length);
        const QUrl url(candidate, QUrl::StrictMode);
        const int schemeEnd = int(candidate.indexOf(u':'));
        // schemeEnd + 3 is the length of the scheme with its "://", 8 for https, so something must
        // remain after it. The host test also drops text that parses as a URL but names no host.
        if (!url.isValid() || url.host().isEmpty() || length <= schemeEnd + 3)
            continue;
        found.append({int(match.capturedStart()), length});
    }
    return found;
}

// The links a paragraph should have: none in a literal paragraph, none starting in code.
QList<QPair<int, int>> wantedLinks(const QTextBlock &block, const RichMemoStyler::Block &kind)
{
    if (kind.kind() == Kind::literal)
        return {};
    QList<QPair<int, int>> links = findLinks(block.text());
    if (links.isEmpty())
        return links;
    QList<QPair<int, int>> kept;
    for (const auto &link : links) {
        bool inCode = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int start = fragment.position() - block.position();
            // Only the run holding the link's first character decides. A link that starts in plain
            // text and runs on into code is kept whole.
            if (link.first >= start && link.first < start + fragment.length()) {
                inCode = RichMemoStyler::inlineOf(fragment.charFormat()).testFlag(InlineBit::code);
                break;
            }
        }
        if (!inCode)
            kept.append(link);
    }
    return kept;
}

QString hrefAt(const QTextBlock &block, int offset)
{
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const int start = fragment.position() - block.position();
        if (offset >= start && offset < start + fragment.length())
            return fragment.charFormat().anchorHref();
    }
    return {};
}

// The links a paragraph has now: its runs with an anchor, joined where neighbours continue one.
QList<QPair<int, int>> presentLinks(const QTextBlock &block)
{
    QList<QPair<int, int>> links;
    QString lastHref;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat format = fragment.charFormat();
        const int start = fragment.position() - block.position();
        if (!format.isAnchor()) {
            lastHref.clear();
            continue;
        }
        const QString href = format.anchorHref();
        // Bold or italic inside a link splits it into several runs. Joining them, for example (3,
        // 5) and (8, 4) into (3, 9), gives the same shape as wantedLinks, so the two lists can be
        // compared directly.
        if (!links.isEmpty() && href == lastHref && links.last().first + links.last().second == start)
            links.last().second += fragment.length();
        else
            links.append({start, fragment.length()});
        lastHref = href;
    }
    // A run that took an anchor from the text before it (typing after a link) points elsewhere
    // than its own text: such a link is out of date.
    const QString text = block.text();
    // A start of -1 cannot equal a wanted start, which is 0 or more, so marking a link this way
    // makes the comparison in visit fail and the paragraph is repainted with a fresh href.
    for (auto &link : links) {
        if (text.mid(link.first, link.second) != hrefAt(block, link.first))
            link.first = -1;
    }
    return links;
}

QColor textColour(const RichMemoStyler::Block &block)
{
    if (block.kind() == Kind::checklist && block.checked())
        return design::AppTheme::textTertiary.current();
    if (block.kind() == Kind::quote)
        return design::AppTheme::textSecondary.current();
    return design::AppTheme::textPrimary.current();
}

} // namespace

// With a body size of 15, heading 1 gets 24, heading 2 gets 20 (19.5 rounded away from zero),
// heading 3 gets 16.5 and a literal paragraph 13.5. Headings below level 3 keep the body size and
// differ by weight only.
qreal RichMemoStyler::blockSize(const Block &block) const
{
    switch (block.kind()) {
    case Kind::heading:
        if (block.level() == 1)
            return roundHalfAway(m_bodySize * 1.6);
        if (block.level() == 2)
            return roundHalfAway(m_bodySize * 1.3);
        if (block.level() == 3)
            return m_bodySize + 1.5;
        return m_bodySize;
    case Kind::literal:
        return m_bodySize - 1.5;
    default:
        return m_bodySize;
    }
}

QFont RichMemoStyler::baseFont(const Block &block) const
{
    const qreal size = blockSize(block);
    switch (block.kind()) {
    case Kind::heading:
        return sized(size, block.level() == 1 ? QFont::Bold : QFont::DemiBold);
    case Kind::literal:
        return MarkdownRenderer::monospacedFont(size);
    default:
        return sized(size, QFont::Normal);
    }
}

QFont RichMemoStyler::font(const Block &block, Inline style) const
{
    // Code wins over the other bits: the monospaced font is returned one point below the block's
    // size, without bold or oblique.
    if (style.testFlag(InlineBit::code))
        return MarkdownRenderer::monospacedFont(blockSize(block) - 1);
    QFont font = baseFont(block);
    // Headings are already Bold or DemiBold, so bold text in them needs ExtraBold to stand out.
    // Literal paragraphs ignore both bold and italic.
    if (style.testFlag(InlineBit::bold) && block.kind() != Kind::literal)
        font.setWeight(block.kind() == Kind::heading ? QFont::ExtraBold : QFont::Bold);
    if (style.testFlag(InlineBit::italic) && block.kind() != Kind::literal)
        font.setStyle(QFont::StyleOblique);
    return font;
}

qreal RichMemoStyler::naturalLineHeight(const Block &block) const
{
    qreal tallest = QFontMetricsF(baseFont(block)).height();
    if (const auto face = koreanFace(block, blockSize(block)))
        tallest = std::max(tallest, QFontMetricsF(*face).height());
    // Rounded up to a whole unit. If the metrics report no height, 1.2 times the size is used
    // instead, 18 for a size of 15.
    return std::ceil(tallest > 0 ? tallest : blockSize(block) * 1.2);
}

qreal RichMemoStyler::linePitch(const Block &block) const
{
    const qreal multiple = block.kind() == Kind::heading ? 1.35 : m_lineHeight;
    // blockFormat applies this as a fixed height, which does not grow with its content, so the
    // natural height is the lower bound. A heading of size 24 asks for 32.4 but gets 35 if its
    // tallest face measures 35.
    return std::max(multiple * blockSize(block), naturalLineHeight(block));
}

qreal RichMemoStyler::defaultIndent(const Block &block)
{
    // Depth 0 already takes one column, which leaves room for the marker; depth 2 takes three. For
    // numbered paragraphs restyle replaces this value with numberedIndent.
    if (block.isList())
        return (block.depth() + 1) * listColumn;
    return block.kind() == Kind::quote ? 16 : 0;
}

// Gives one indent to a whole run of numbers, measured for its widest one: with widest 12 the text
// "88." is measured, so 9 and 10 line up. A widest below 2 counts as 1, and the result is at least
// one list column beyond the depth.
qreal RichMemoStyler::numberedIndent(int depth, int widest) const
{
    static QHash<QString, qreal> widths;
    const int n = widest < 2 ? 1 : widest;
    const int digits = int(QString::number(n).size());
    // The width depends only on the body size, to one decimal, and the digit count, so a size of
    // 15 with two digits is kept under "15.0-2". The table is shared by all stylers.
    const QString key = QString::number(m_bodySize, 'f', 1) + u'-' + QString::number(digits);
    auto found = widths.find(key);
    if (found == widths.end()) {
        const QFontMetricsF metrics(sized(m_bodySize, QFont::Normal));
        found = widths.insert(key, metrics.horizontalAdvance(QString(digits, u'8') + u'.'));
    }
    return depth * listColumn + std::max(std::ceil(*found + markerGap + 2), listColumn);
}

QTextBlockFormat RichMemoStyler::blockFormat(const Block &block, std::optional<qreal> indent) const
{
    QTextBlockFormat format;
    // The token is what blockOf later reads back, so the paragraph's kind lives in the document
    // itself and needs no table beside it.
    format.setProperty(blockToken, block.token());
    format.setLineHeight(linePitch(block), QTextBlockFormat::FixedHeight);
    const qreal head = indent.value_or(defaultIndent(block));
    format.setLeftMargin(head);
    if (block.kind() == Kind::heading)
        format.setTopMargin(block.level() == 1 ? 6 : 4);
    return format;
}

QTextCharFormat RichMemoStyler::charFormat(const Block &block, Inline style) const
{
    QTextCharFormat format;
    format.setFont(font(block, style), QTextCharFormat::FontPropertiesAll);
    // Plain text carries no bits property at all; inlineOf reads its absence as no style.
    if (style)
        format.setProperty(inlineBits, int(style.toInt()));
    // Must follow setFont, which with FontPropertiesAll writes the font's own strike-out value,
    // here off, into the format.
    if (style.testFlag(InlineBit::strikethrough))
        format.setFontStrikeOut(true);
    return format;
}

// Names what a paragraph or run was painted for. Bits 3 and an indent of 32 give the token
// followed by "|3|32.0"; 17 digits keep any two different indents apart. Body size, line height
// and theme are not part of it, so after a change of size or line height matching stamps do not
// trigger a repaint, and restyle needs everything set.
QString RichMemoStyler::stamp(const Block &block, int inlineValue, qreal indent)
{
    QString number = QString::number(indent, 'g', 17);
    if (!number.contains(u'.') && !number.contains(u'e'))
        number += QStringLiteral(".0");
    return block.token() + u'|' + QString::number(inlineValue) + u'|' + number;
}

RichMemoStyler::Block RichMemoStyler::blockOf(const QTextBlock &block)
{
    const QVariant token = block.blockFormat().property(blockToken);
    // A paragraph without a token, or with one of another type, counts as body.
    return token.typeId() == QMetaType::QString ? Block::fromToken(token.toString()) : Block::body();
}

RichMemoStyler::Inline RichMemoStyler::inlineOf(const QTextCharFormat &format)
{
    const QVariant bits = format.property(inlineBits);
    if (bits.typeId() != QMetaType::Int)
        return {};
    // The mask keeps the low four bits, so other bits in the stored integer cannot reach the
    // style.
    return Inline::fromInt(bits.toInt() & 0xF);
}

QString RichMemoStyler::koreanFamily()
{
    // The font list is asked once per process, so a face installed later is not noticed; the
    // ignore flag is read on each call.
    static const bool installed =
        QFontDatabase::families().contains(QStringLiteral("Noto Sans CJK KR"));
    return installed && !koreanFaceIgnored ? QStringLiteral("Noto Sans CJK KR") : QString();
}

void RichMemoStyler::setKoreanFaceIgnored(bool ignored)
{
    koreanFaceIgnored = ignored;
}

// Finds how far below a line's top the baseline lies, with spare height split evenly above and
// below. A line of 24 with ascent 14 and descent 4 has 6 to spare and gives 14 + 3 = 17; a line
// too low for the font has none and gives the ascent, rounded.
int RichMemoStyler::baselineOffset(qreal lineHeight, qreal pointSize)
{
    static QHash<QPair<qreal, qreal>, int> cache;
    const auto key = qMakePair(lineHeight, pointSize);
    if (const auto found = cache.constFind(key); found != cache.constEnd() && !koreanFaceIgnored)
        return *found;
    QList<QFont> fonts{sized(pointSize, QFont::Normal)};
    if (const QString family = koreanFamily(); !family.isEmpty()) {
        QFont face = fonts.first();
        face.setFamilies({family});
        fonts.append(face);
    }
    qreal ascent = 0;
    qreal descent = 0;
    // The largest ascent and the largest descent are taken separately and may come from different
    // faces.
    for (const QFont &font : fonts) {
        const QFontMetricsF metrics(font);
        ascent = std::max(ascent, metrics.ascent());
        descent = std::max(descent, metrics.descent());
    }
    if (ascent <= 0)
        ascent = pointSize * 0.8;
    if (descent <= 0)
        descent = pointSize * 0.2;
    const int offset = int(roundHalfAway(ascent + std::max<qreal>(0, (lineHeight - ascent - descent) / 2)));
    if (!koreanFaceIgnored)
        cache.insert(key, offset);
    return offset;
}

// Writes colours as additional formats of the block's layout. They are no part of the document's
// character formats, so neither the undo history nor the stamps see them, and they have to be set
// again after the text or the theme changes.
void RichMemoStyler::applyColours(const QTextBlock &block) const
{
    QTextLayout *layout = block.layout();
    if (!layout)
        return;
    const Block kind = blockOf(block);
    QList<QTextLayout::FormatRange> ranges;
    QTextLayout::FormatRange whole;
    whole.start = 0;
    whole.length = block.length();
    whole.format.setForeground(textColour(kind));
    // The paragraph colour goes first because later ranges win where they overlap; the accent
    // colour of a link then covers it.
    ranges.append(whole);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat format = fragment.charFormat();
        const int start = fragment.position() - block.position();
        if (kind.kind() != Kind::literal && inlineOf(format).testFlag(InlineBit::code)) {
            QTextLayout::FormatRange code;
            code.start = start;
            code.length = fragment.length();
            code.format.setBackground(design::AppTheme::subtleFill.current());
            ranges.append(code);
        }
        if (format.isAnchor()) {
            QTextLayout::FormatRange link;
            link.start = start;
            link.length = fragment.length();
            link.format.setForeground(design::AppTheme::accent().toColor());
            ranges.append(link);
        }
    }
    // Setting formats makes the document lay the block out again, so equal ranges are left alone.
    if (layout->formats() != ranges)
        layout->setFormats(ranges);
}

// Writes the block format, the typing format and every run of one paragraph. It uses its own
// cursor, so the caller opens the edit first with Pass::beginEdit; otherwise each write would
// become an undo step of its own. Links are offsets from the paragraph's start.
void RichMemoStyler::repaint(QTextDocument &document, const QTextBlock &block, const Block &kind,
                             qreal indent, int number, const QList<QPair<int, int>> &links) const
{
    QTextCursor cursor(&document);
    QTextBlockFormat format = blockFormat(kind, indent);
    format.setProperty(paintedStamp, stamp(kind, 0, indent));
    // Stored for numbered paragraphs only. setBlockFormat replaces the whole format, so a
    // paragraph that leaves a list loses its old number here.
    if (number > 0)
        format.setProperty(listNumber, number);
    if (block.blockFormat() != format) {
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
    const bool literal = kind.kind() == Kind::literal;
    // Typing at the paragraph's start takes the block's character format.
    QTextCharFormat typing = charFormat(kind, {});
    typing.setProperty(paintedStamp, stamp(kind, 0, indent));
    if (block.charFormat() != typing) {
        cursor.setPosition(block.position());
        cursor.setBlockCharFormat(typing);
    }

    // Every run is cut where a link starts or ends, then written whole.
    const int base = block.position();
    struct Piece {
        int start;
        int length;
        Inline style;
    };
    // Collected before anything is written, because setCharFormat splits and merges fragments and
    // would disturb the iteration. Neighbours of equal style are joined even if their anchors
    // differ, so old link borders vanish.
    QList<Piece> pieces;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const Inline style = inlineOf(fragment.charFormat());
        const int start = fragment.position() - base;
        if (!pieces.isEmpty() && pieces.last().style == style
            && pieces.last().start + pieces.last().length == start)
            pieces.last().length += fragment.length();
        else
            pieces.append({start, fragment.length(), style});
    }
    for (const Piece &piece : pieces) {
        // A piece from 0 to 20 with a link at 5 of length 8 is cut at 0, 5, 13 and 20 and written
        // as three runs. Edges that fall on the piece's own ends add no cut.
        QList<int> cuts{piece.start, piece.start + piece.length};
        for (const auto &link : links) {
            for (const int edge : {link.first, link.first + link.second}) {
                if (edge > piece.start && edge < piece.start + piece.length)
                    cuts.append(edge);
            }
        }
        std::sort(cuts.begin(), cuts.end());
        for (qsizetype k = 0; k + 1 < cuts.size(); ++k) {
            const int from = cuts[k];
            const int to = cuts[k + 1];
            // Two links meeting at one edge produce the same cut twice.
            if (from == to)
                continue;
            // A literal paragraph is drawn plain, yet its bits stay stored below, so the styles
            // return when it becomes another kind.
            const Inline painted = literal ? Inline() : piece.style;
            QTextCharFormat run = charFormat(kind, painted);
            if (piece.style)
                run.setProperty(inlineBits, int(piece.style.toInt())); // kept even when unused
            // Records the bits as painted, 0 in a literal paragraph, which is what visit expects.
            // With the stored bits instead, literal text holding bold would look out of date on
            // each pass.
            run.setProperty(paintedStamp, stamp(kind, int(painted.toInt()), indent));
            for (const auto &link : links) {
                if (from >= link.first && from < link.first + link.second) {
                    run.setAnchor(true);
                    // Each run of a split link carries the address of the whole link, which lets
                    // presentLinks join the runs again.
                    run.setAnchorHref(block.text().mid(link.first, link.second));
                    run.setFontUnderline(true);
                }
            }
            cursor.setPosition(base + from);
            cursor.setPosition(base + to, QTextCursor::KeepAnchor);
            // Replaces the format instead of merging, so an anchor or underline from an earlier
            // state does not survive.
            cursor.setCharFormat(run);
        }
    }
}

// Whether a paragraph touches the range a restyle was given.
struct RichMemoStyler::Touching {
    bool everything = false;
    std::optional<Range> dirty;

    bool of(const QTextBlock &block) const
    {
        // Without a range and without everything, no paragraph counts as touched, and visit then
        // repaints only those whose block format is out of date.
        if (everything || !dirty)
            return everything;
        // Borders count as touching. For a block at 10 with length 6, an empty range at 16 reaches
        // its end and also the start of the next block, so both are checked.
        const int position = block.position();
        const int length = block.length();
        const int dFrom = dirty->from;
        const int dTo = dirty->from + dirty->length;
        return (dFrom < position + length && dTo > position)
            || (position <= dFrom && dFrom <= position + length)
            || (position <= dTo && dTo <= position + length);
    }
};

// What a restyle has changed so far: its edit starts on the first change, joined to the user's
// last step.
struct RichMemoStyler::Pass {
    explicit Pass(QTextDocument &document) : document(document), editor(&document) {}

    void beginEdit()
    {
        if (editing)
            return;
        editing = true;
        // With no undo step to join, a separate edit block is opened. Either kind is closed by the
        // single endEditBlock in finish.
        if (document.availableUndoSteps() > 0)
            editor.joinPreviousEditBlock();
        else
            editor.beginEditBlock();
    }

    void finish(const RichMemoStyler &styler)
    {
        if (editing)
            editor.endEditBlock();
        // Runs after the edit has closed, so the colour ranges are built from the runs that
        // repaint left behind.
        for (const QTextBlock &block : recolour) {
            styler.applyColours(block);
            ++result.recoloured;
        }
        if (!recolour.isEmpty()) {
            // Relies on recolour being in document order, as both restyle functions fill it. The
            // span from first to last block also includes paragraphs between them that were not
            // recoloured.
            const int from = recolour.first().position();
            const int to = recolour.last().position() + recolour.last().length();
            document.markContentsDirty(from, std::min(to, document.characterCount()) - from);
        }
    }

    QTextDocument &document;
    // Only opens and closes the edit block; repaint writes through a cursor of its own.
    QTextCursor editor;
    bool editing = false;
    QList<QTextBlock> recolour;
    Result result;
};

// Decides whether one paragraph needs painting. An untouched one is judged by its margin, number
// and stamp alone, which keeps a full pass cheap; a touched one also has its links and each run's
// stamp compared. Nothing is written, and no edit begins, when all of them match.
void RichMemoStyler::visit(Pass &pass, const QTextBlock &block, const Block &kind, qreal indent, int wantedNumber,
                           bool touches, bool everything) const
{
    const QTextBlockFormat stored = block.blockFormat();
    const QVariant storedNumber = stored.property(listNumber);
    // A missing number reads as 0, which is also the wanted number of paragraphs outside numbered
    // lists.
    const int number = storedNumber.typeId() == QMetaType::Int ? storedNumber.toInt() : 0;
    // The block format carries the stamp it was painted with, so an empty line whose block
    // changed is repainted too. (Not the paragraph's character format: undo does not restore
    // that one for the first paragraph.)
    const bool upToDate = stored.leftMargin() == indent && number == wantedNumber
        && stored.property(paintedStamp).toString() == stamp(kind, 0, indent);
    QList<QPair<int, int>> links;
    bool needed = everything || !upToDate;
    if (touches) {
        links = wantedLinks(block, kind);
        if (!needed && presentLinks(block) != links)
            needed = true;
        if (!needed) {
            const bool literal = kind.kind() == Kind::literal;
            for (auto it = block.begin(); !it.atEnd() && !needed; ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                const int bits = literal ? 0 : int(inlineOf(format).toInt());
                const QVariant painted = format.property(paintedStamp);
                // Catches runs that were inserted without a stamp, and runs whose bits, paragraph
                // kind or indent changed after painting.
                needed = painted.typeId() != QMetaType::QString || painted.toString() != stamp(kind, bits, indent);
            }
        }
    } else if (needed) {
        // An untouched paragraph that must be repainted still needs its links, because repaint
        // rewrites all runs and would otherwise drop the anchors.
        links = wantedLinks(block, kind);
    }
    if (needed) {
        pass.beginEdit();
        repaint(pass.document, block, kind, indent, wantedNumber, links);
        ++pass.result.repainted;
    }
    // Touched paragraphs are recoloured even without a repaint, since the layout's ranges are
    // offsets into text that the edit may have moved.
    if (needed || touches)
        pass.recolour.append(block);
}

struct RichMemoStyler::Paragraph {
    QTextBlock block;
    Block kind;
    bool hasContent = false;
    // Stays 0 outside numbered lists; run is an index into the list of widest numbers, or -1 when
    // there is none.
    int number = 0;
    int run = -1;
};

// Works in two loops, because an indent depends on the widest number of its run, which is known
// only after the whole document has been counted.
RichMemoStyler::Result RichMemoStyler::restyle(QTextDocument &document, std::optional<Range> dirty,
                                               bool everything) const
{
    // Numbering: counters and the run each depth belongs to; the widest number of each run.
    std::array<int, 7> counters{};
    // Both arrays have one slot for each depth from 0 to 6, and the depth indexes them directly,
    // so it must stay in that range.
    std::array<int, 7> runStart;
    runStart.fill(-1);
    QList<int> runs;
    QList<Paragraph> paragraphs;
    paragraphs.reserve(document.blockCount());
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // A block's length includes its separator, so an empty paragraph has length 1.
        Paragraph p{block, blockOf(block), block.length() > 1};
        const int d = p.kind.depth();
        if (p.kind.kind() == Kind::numbered) {
            counters[d] += 1;
            // A numbered item restarts everything deeper: after 1 with nested 1 and 2, the next
            // outer item is 2 and its first nested item is 1 again.
            for (int e = d + 1; e <= 6; ++e) {
                counters[e] = 0;
                runStart[e] = -1;
            }
            if (counters[d] == 1 || runStart[d] == -1) {
                runStart[d] = int(runs.size());
                runs.append(0);
            }
            p.number = counters[d];
            p.run = runStart[d];
            runs[p.run] = std::max(runs[p.run], p.number);
        } else if (p.hasContent) {
            // A nested bullet or checklist item ends numbering at its own depth and deeper only,
            // so 1, a bullet at depth 1, then 2 counts on. Other kinds with text end all runs. An
            // empty paragraph that is not numbered comes to neither branch and leaves the count
            // going.
            const int from = (p.kind.kind() == Kind::bullet || p.kind.kind() == Kind::checklist) ? d : 0;
            for (int e = from; e <= 6; ++e) {
                counters[e] = 0;
                runStart[e] = -1;
            }
        }
        paragraphs.append(p);
    }

    const Touching touching{everything, dirty};
    Pass pass(document);
    for (const Paragraph &p : paragraphs) {
        qreal indent = defaultIndent(p.kind);
        // When a run grows from 9 to 10 items its number gains a digit. If that widens the indent,
        // the earlier items no longer match their stamps and are repainted too, though the edit
        // did not touch them.
        if (p.kind.kind() == Kind::numbered && p.run >= 0)
            indent = numberedIndent(p.kind.depth(), runs[p.run]);
        visit(pass, p.block, p.kind, indent, p.number, touching.of(p.block), everything);
    }
    pass.finish(*this);
    return pass.result;
}

std::optional<RichMemoStyler::Result> RichMemoStyler::restyleWithin(QTextDocument &document, Range dirty) const
{
    const QTextBlock block = document.findBlock(dirty.from);
    // A range that reaches into another paragraph, if only to its first position, is left to the
    // full pass.
    if (!block.isValid() || document.findBlock(dirty.from + dirty.length) != block)
        return std::nullopt;
    // The block must still be of the kind, indent and number it was painted with: then the
    // numbers and indents of the whole pass come out as they are stored.
    const auto asPainted = [this](const QTextBlock &paragraph) {
        const Block kind = blockOf(paragraph);
        const QTextBlockFormat stored = paragraph.blockFormat();
        const QVariant storedNumber = stored.property(listNumber);
        const bool numbered = kind.kind() == Kind::numbered;
        const int number = numbered && storedNumber.typeId() == QMetaType::Int ? storedNumber.toInt() : 0;
        // A numbered paragraph's indent cannot be recomputed here without its run's widest number,
        // so the stored margin is taken; other kinds follow from the block alone.
        return std::tuple(kind, numbered ? stored.leftMargin() : defaultIndent(kind), number,
                          stored.property(paintedStamp).toString());
    };
    // The block must still be of the kind, indent and number it was painted with: then the
    // numbers and indents of the whole pass come out as they are stored.
    const auto [kind, indent, number, painted] = asPainted(block);
    // A bullet turned into body text fails here: its stamp still names the old kind, and the
    // change may renumber paragraphs further down.
    if (painted != stamp(kind, 0, indent) || block.blockFormat().leftMargin() != indent
        || (kind.kind() == Kind::numbered && number < 1))
        return std::nullopt;
    // The paragraphs the whole pass counts as touched: the block and a neighbour whose edge the
    // range reaches.
    const Touching touching{false, dirty};
    Pass pass(document);
    // Previous, edited, next keeps recolour in document order, as finish needs. The edited block
    // is visited in any case, its neighbours only if the range reaches their edge.
    for (const QTextBlock &other : {block.previous(), block, block.next()}) {
        if (!other.isValid() || (other != block && !touching.of(other)))
            continue;
        const auto [otherKind, otherIndent, otherNumber, otherPainted] = asPainted(other);
        visit(pass, other, otherKind, otherIndent, otherNumber, true, false);
    }
    pass.finish(*this);
    return pass.result;
}

} // namespace quorlin::ui::editors
