/*
 * Turns the body of a Word document into Markdown blocks and joins them. wordMarkdown() first
 * fills a Conversion with style names and ordered list ids, then sets the text budget and measures
 * the body font size, and only then walks the direct children of the body. Paragraphs go through
 * paragraphMarkdown(), whose checks run from explicit styles down to guesses from typed markers
 * and font size; tables go through wordTableMarkdown() to markdownTable(). The Conversion carries
 * the list counters and the budget from block to block, so blocks must be converted in document
 * order. Once the budget is spent, the whole result is dropped rather than cut short.
 */
#include "processing/wordmarkdown.h"

#include "platform/graphemes.h"
#include "processing/officexml.h"
#include "processing/textbudget.h"
#include "processing/ziparchive.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>
#include <map>

namespace quorlin::processing {

namespace {

// Cells past this column are dropped from the table, in the header and in the other rows alike.
constexpr int kMaxTableColumns = 30;
constexpr int kMaxIndentLevel = 6;
constexpr qint64 kDefaultBodySize = 24; // half-points: 12 pt
// Counted in graphemes, not UTF-16 units; a longer paragraph is not taken for a heading, whatever
// its font size.
constexpr int kMaxFontHeadingLength = 80;

// State of one document's conversion; the list counters run through the whole document.
struct Conversion {
    QHash<QString, QString> styleNames; // style id -> display name in lower case
    // Holds numId values, as paragraphs refer to them, not the ids of the abstract lists behind
    // them.
    QSet<QString> orderedListIds;
    qint64 bodySize = kDefaultBodySize;
    // Last number given out per list. Keys are "numId:level" for numbered paragraphs and "style:"
    // plus the style name for list styles, so the two kinds cannot collide. A new key starts at 0
    // and is incremented before use, so lists begin at 1.
    QHash<QString, qint64> counters;
    // Zero is a placeholder: wordMarkdown() sets the real limit from the archive before any text
    // is charged.
    TextBudget budget{0};
};

// A decimal integer with an optional sign, ASCII digits only; nothing on overflow.
std::optional<qint64> parseDecimal(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-')) {
        negative = text[0] == u'-';
        i = 1;
    }
    // Refuses the empty text and a lone sign, which the loop below would otherwise turn into 0.
    if (i == text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        // Tested before multiplying, because signed overflow is undefined. With value
        // 922337203685477580 a next digit 7 passes and gives the largest qint64, while 8 is
        // refused. The magnitude therefore stays within the positive range and the negation below
        // cannot overflow; the smallest qint64 itself is refused.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

// A null element, a missing attribute and a malformed number all give nothing, so callers can pass
// the result of child() unchecked and pick their own default.
std::optional<qint64> decimalAttribute(const OfficeXML *element, QStringView name)
{
    if (!element)
        return std::nullopt;
    const std::optional<QString> value = element->attribute(name);
    return value ? parseDecimal(*value) : std::nullopt;
}

// Rebuilds text from whole code points, so that characters outside the basic plane come back as
// surrogate pairs.
QString fromCodePoints(const QList<uint> &codePoints)
{
    QString text;
    for (const uint c : codePoints) {
        const char32_t codePoint = c;
        text += QString::fromUcs4(&codePoint, 1);
    }
    return text;
}

// Unlike QString::trimmed(), leaves line breaks at the ends in place.
QString trimSpacesAndTabs(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(start, end - start).toString();
}

// Two spaces per level, with the level clamped to 0 to 6: level 2 gives four spaces, level 9 gives
// twelve, a negative level none. The clamp also bounds the output when the document states a huge
// level.
QString indent(qint64 level)
{
    return QStringLiteral("  ").repeated(std::clamp<qint64>(level, 0, kMaxIndentLevel));
}

// Depth-first text of a paragraph: text elements, tabs and breaks; field instructions and text
// deleted under change tracking are left out.
void collectText(const OfficeXML &element, QString &into)
{
    const QString &name = element.name();
    if (name == u"t") {
        into += element.text();
        return;
    }
    if (name == u"tab") {
        into += u'\t';
        return;
    }
    if (name == u"br" || name == u"cr") {
        into += u'\n';
        return;
    }
    if (name == u"instrText" || name == u"delText")
        return;
    // Other elements are only containers here, so text inside runs, links or nested paragraphs is
    // reached without naming those elements.
    for (const auto &child : element.children())
        collectText(*child, into);
}

// Calls visit(run, text) for every text element below `element`, with the run that most
// closely encloses it (nullptr outside any run). Each text is seen once however deep runs nest.
template <typename Visit>
void forEachRunText(const OfficeXML &element, const OfficeXML *run, const Visit &visit)
{
    for (const auto &child : element.children()) {
        if (child->name() == u"t")
            visit(run, child->text());
        // A nested run replaces the current one for its own subtree only; its later siblings are
        // again reported with the outer run.
        forEachRunText(*child, child->name() == u"r" ? child.get() : run, visit);
    }
}

QHash<QString, QString> wordStyleNames(const ZipArchive &archive)
{
    QHash<QString, QString> names;
    const auto root = OfficeXML::parseMember(archive, QStringLiteral("word/styles.xml"));
    if (!root)
        return names;
    for (const OfficeXML *style : root->children(u"style")) {
        const std::optional<QString> id = style->attribute(u"styleId");
        if (!id)
            continue;
        // The id stands in when the style has no name or the name has no value.
        QString name = *id;
        if (const OfficeXML *nameElement = style->child(u"name")) {
            if (const std::optional<QString> value = nameElement->attribute(u"val"))
                name = *value;
        }
        // Lower case is required: paragraphMarkdown() compares with lower-case words such as
        // "title", "list" and "quote".
        names.insert(*id, name.toLower());
    }
    return names;
}

// Numbering ids whose lists are numbered; the first level of the abstract list decides.
QSet<QString> orderedListIds(const ZipArchive &archive)
{
    QSet<QString> ids;
    const auto root = OfficeXML::parseMember(archive, QStringLiteral("word/numbering.xml"));
    if (!root)
        return ids;
    // Abstract lists are gathered in a first pass and the num elements resolved against them in a
    // second, so their order in the part does not matter.
    QSet<QString> orderedAbstractIds;
    for (const OfficeXML *abstract : root->children(u"abstractNum")) {
        const std::optional<QString> id = abstract->attribute(u"abstractNumId");
        const OfficeXML *level = abstract->child(u"lvl");
        if (!id || !level)
            continue;
        const OfficeXML *format = level->child(u"numFmt");
        const std::optional<QString> value = format ? format->attribute(u"val") : std::nullopt;
        // A list with no stated format is left out, and its items are then written as bullets.
        if (value && *value != u"bullet" && *value != u"none")
            orderedAbstractIds.insert(*id);
    }
    for (const OfficeXML *num : root->children(u"num")) {
        const std::optional<QString> numId = num->attribute(u"numId");
        const OfficeXML *abstractRef = num->child(u"abstractNumId");
        const std::optional<QString> value =
            abstractRef ? abstractRef->attribute(u"val") : std::nullopt;
        if (numId && value && orderedAbstractIds.contains(*value))
            ids.insert(*numId);
    }
    return ids;
}

// The explicit size of a run in half-points, from its own run properties only.
std::optional<qint64> runSize(const OfficeXML &run)
{
    const OfficeXML *properties = run.child(u"rPr");
    return properties ? decimalAttribute(properties->child(u"sz"), u"val") : std::nullopt;
}

// The size that carries the most characters; sizes inherited from styles are not seen.
qint64 bodyFontSize(const OfficeXML &body, TextBudget &budget)
{
    // Ordered by size, and max_element keeps the first of equal weights, so a tie goes to the
    // smaller size. With 500 characters at 24 and 40 at 32, the body size is 24.
    std::map<qint64, qint64> weights;
    forEachRunText(body, nullptr, [&](const OfficeXML *run, const QString &text) {
        if (!run || budget.isSpent())
            return;
        if (const std::optional<qint64> size = runSize(*run)) {
            // Text with an explicit size is charged here and again when its paragraph is
            // converted, so it counts twice against the budget.
            if (budget.spend(text.size()))
                weights[*size] += platform::graphemeCount(text);
        }
    });
    if (weights.empty())
        return kDefaultBodySize;
    return std::max_element(weights.begin(), weights.end(),
                            [](const auto &a, const auto &b) { return a.second < b.second; })
        ->first;
}

// Reads the level from the number characters after a known prefix, wherever they stand: "heading
// 2" gives 2. No digits, or a number outside 1 to 6 as in "heading 12", gives no level.
std::optional<int> headingLevel(const QString &styleName)
{
    const QString lower = styleName.toLower();
    for (const QStringView prefix : {QStringView(u"heading"), QStringView(u"제목"),
                                     QStringView(u"머리글")}) {
        if (!lower.startsWith(prefix))
            continue;
        QList<uint> digits = QStringView(lower).mid(prefix.size()).toUcs4();
        digits.removeIf([](uint c) { return !QChar::isNumber(c); });
        const std::optional<qint64> level = parseDecimal(fromCodePoints(digits));
        if (level && *level >= 1 && *level <= 6)
            return int(*level);
    }
    return std::nullopt;
}

bool startsWithNumber(QStringView text)
{
    if (text.isEmpty())
        return false;
    // Two UTF-16 units are enough to hold a first character that is a surrogate pair.
    const QList<uint> first = text.left(2).toUcs4();
    return !first.isEmpty() && QChar::isNumber(first.first());
}

// Judges a finished block by its text alone, skipping the spaces that indent() wrote. For "  12.
// Milk" the rest after the first digit is "2. Milk", which contains ". ", so it counts as a list
// line.
bool isListLine(QStringView block)
{
    qsizetype start = 0;
    while (start < block.size() && block[start] == u' ')
        ++start;
    const QStringView rest = block.mid(start);
    if (rest.startsWith(u"- "))
        return true;
    return startsWithNumber(rest) && rest.mid(1).contains(u". ");
}

// A list typed by hand: a bullet or a number, a tab, then the item.
std::optional<QString> typedListItem(const QString &rawText)
{
    qsizetype start = 0;
    while (start < rawText.size() && (rawText[start] == u' ' || rawText[start] == u'\t'))
        ++start;
    const QStringView rest = QStringView(rawText).mid(start);
    const qsizetype tab = rest.indexOf(u'\t');
    if (tab < 0)
        return std::nullopt;
    QString marker = trimSpacesAndTabs(rest.left(tab));
    const QString body = trimSpacesAndTabs(rest.mid(tab + 1));
    // A marker with nothing after the tab is not an item; the paragraph goes on to the later
    // checks.
    if (body.isEmpty())
        return std::nullopt;
    static const QStringList bullets = {
        QStringLiteral("•"), QStringLiteral("◦"), QStringLiteral("▪"), QStringLiteral("‣"),
        QStringLiteral("-"), QStringLiteral("–"), QStringLiteral("·")};
    if (bullets.contains(marker))
        return QStringLiteral("- ") + body;
    // One closing character is removed, so "3)", "3." and "3" before a tab all become "3. ".
    if (marker.endsWith(u'.') || marker.endsWith(u')'))
        marker.chop(1);
    const std::optional<qint64> number = parseDecimal(marker);
    // The limit keeps a line such as "2024", tab, "Revenue" from becoming a list item.
    if (number && *number <= 999)
        return QString::number(*number) + QStringLiteral(". ") + body;
    return std::nullopt;
}

// A short line set clearly larger than the body (or bold and somewhat larger) is a heading.
std::optional<int> fontSizeHeadingLevel(const OfficeXML &paragraph, const QString &text,
                                        qint64 bodySize)
{
    // A prefix shorter than the text means that the text exceeds the limit. A closing full stop
    // marks a sentence rather than a heading.
    if (platform::graphemePrefixLength(text, kMaxFontHeadingLength) < text.size()
        || text.endsWith(u'.'))
        return std::nullopt;
    // The runs that hold text themselves, in order (a run appears again after a nested one).
    QList<const OfficeXML *> runs;
    forEachRunText(paragraph, nullptr, [&runs](const OfficeXML *run, const QString &runText) {
        if (run && !runText.isEmpty() && (runs.isEmpty() || runs.last() != run))
            runs.append(run);
    });
    std::optional<qint64> smallest;
    bool allBold = true;
    for (const OfficeXML *run : runs) {
        const std::optional<qint64> size = runSize(*run);
        // One text run without an explicit size rules the paragraph out, since its real size is
        // unknown here.
        if (!size)
            return std::nullopt;
        // The smallest run decides, so a single large word in a normal line does not make a
        // heading.
        smallest = smallest ? std::min(*smallest, *size) : *size;
        // rPr can be used unchecked: runSize() found a size, which it reads only from that
        // element.
        const OfficeXML *bold = run->child(u"rPr")->child(u"b");
        const std::optional<QString> value = bold ? bold->attribute(u"val") : std::nullopt;
        // A bold element without a value means bold; "0" and "false" switch it off.
        if (!bold || (value && (*value == u"0" || *value == u"false")))
            allBold = false;
    }
    if (!smallest)
        return std::nullopt;
    // The document may state a size of 0 or below, so the divisor is kept at 1 or more.
    const double ratio = double(*smallest) / double(std::max<qint64>(bodySize, 1));
    // With a body size of 24, size 30 (1.25) is enough by itself; size 27 (1.125) needs every text
    // run bold, and 26 (about 1.08) fails even then.
    if (ratio < 1.25 && !(allBold && ratio >= 1.1))
        return std::nullopt;
    // With a body size of 24, size 44 gives level 1, size 34 level 2 and size 30 level 3.
    return ratio >= 1.8 ? 1 : ratio >= 1.4 ? 2 : 3;
}

// Returns nothing both for a blank paragraph and when the budget runs out; the caller tells them
// apart with isSpent(). The first matching check wins, so a styled heading that is also numbered
// stays a heading and loses its list number.
std::optional<QString> paragraphMarkdown(const OfficeXML &paragraph, Conversion &conversion)
{
    QString rawText;
    collectText(paragraph, rawText);
    if (!conversion.budget.spend(rawText.size()))
        return std::nullopt;
    const QString text = rawText.trimmed();
    if (text.isEmpty())
        return std::nullopt;

    const OfficeXML *properties = paragraph.child(u"pPr");
    const OfficeXML *styleElement = properties ? properties->child(u"pStyle") : nullptr;
    const QString styleId = styleElement ? styleElement->attribute(u"val").value_or(QString())
                                         : QString();
    // An unknown style falls back to its id, so "Heading1" is still recognised when the styles
    // part is missing.
    const QString styleName = conversion.styleNames.value(styleId, styleId.toLower());

    if (styleName == u"title")
        return QStringLiteral("# ") + text;
    // One level deeper than the style says, because "#" is used for the title: heading 1 becomes
    // "##". Markdown stops at six, so headings 5 and 6 both get "######".
    if (const std::optional<int> level = headingLevel(styleName))
        return QString(u'#').repeated(std::min(*level + 1, 6)) + u' ' + text;

    if (const OfficeXML *numbering = properties ? properties->child(u"numPr") : nullptr) {
        const qint64 level = decimalAttribute(numbering->child(u"ilvl"), u"val").value_or(0);
        const OfficeXML *numIdElement = numbering->child(u"numId");
        const QString numId =
            numIdElement ? numIdElement->attribute(u"val").value_or(QString()) : QString();
        // An id that is missing or not known as ordered gives a bullet.
        if (conversion.orderedListIds.contains(numId)) {
            // Levels of one list count separately: the first item of list 3 at level 0 uses the
            // key "3:0" and gets 1.
            const qint64 count =
                ++conversion.counters[numId + u':' + QString::number(level)];
            return indent(level) + QString::number(count) + QStringLiteral(". ") + text;
        }
        return indent(level) + QStringLiteral("- ") + text;
    }

    if (styleName.contains(u"list")) {
        const QList<uint> codePoints = styleName.toUcs4();
        qsizetype firstDigit = codePoints.size();
        // Finds the number at the end of the style name. "list bullet 2" gives 2 and so level 1,
        // indented by two spaces; "list bullet" has none, counts as 1 and is not indented.
        while (firstDigit > 0 && QChar::isNumber(codePoints[firstDigit - 1]))
            --firstDigit;
        const qint64 n = parseDecimal(fromCodePoints(codePoints.mid(firstDigit))).value_or(1);
        const qint64 level = std::max<qint64>(n - 1, 0);
        if (styleName.contains(u"number")) {
            const qint64 count = ++conversion.counters[QStringLiteral("style:") + styleName];
            return indent(level) + QString::number(count) + QStringLiteral(". ") + text;
        }
        return indent(level) + QStringLiteral("- ") + text;
    }

    if (styleName.contains(u"quote"))
        return QStringLiteral("> ") + text;
    // Tried before the font size, so a typed item in large type stays a list item.
    if (std::optional<QString> item = typedListItem(rawText))
        return item;
    if (const std::optional<int> level =
            fontSizeHeadingLevel(paragraph, text, conversion.bodySize))
        return QString(u'#').repeated(*level) + u' ' + text;
    return text;
}

// Cell paragraphs are joined with a space; they never become headings or list items.
QString wordTableMarkdown(const OfficeXML &table, TextBudget &budget)
{
    QList<QStringList> rows;
    for (const OfficeXML *row : table.children(u"tr")) {
        QStringList cells;
        for (const OfficeXML *cell : row->children(u"tc")) {
            QStringList paragraphs;
            // A paragraph nested in another is part of the outer one's text.
            for (const OfficeXML *paragraph : cell->outermostDescendants(u"p")) {
                QString text;
                collectText(*paragraph, text);
                // The empty text returned here never reaches the result, because wordMarkdown()
                // tests the budget again after its loop.
                if (!budget.spend(text.size()))
                    return QString();
                paragraphs.append(text);
            }
            cells.append(paragraphs.join(u' '));
        }
        rows.append(cells);
    }
    return markdownTable(rows);
}

// Writes exactly width cells: missing ones are empty, surplus ones are ignored.
QString markdownTableRow(const QStringList &cells, qsizetype width)
{
    QStringList written;
    written.reserve(width);
    for (qsizetype i = 0; i < width; ++i) {
        QString cell = i < cells.size() ? cells[i] : QString();
        cell.replace(u'|', QStringLiteral("\\|"));
        // Pairs must go before single line feeds, or the carriage return would be left behind.
        // Trimming comes last because a break at the edge of a cell has just become a space.
        cell.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        cell.replace(u'\n', u' ');
        written.append(trimSpacesAndTabs(cell));
    }
    return QStringLiteral("| ") + written.join(QStringLiteral(" | ")) + QStringLiteral(" |");
}

} // namespace

QString markdownTable(const QList<QStringList> &rows)
{
    qsizetype width = 0;
    for (const QStringList &row : rows)
        width = std::max(width, row.size());
    // The widest row sets the width up to the cap, so a header shorter than the rows below it is
    // padded.
    width = std::min<qsizetype>(width, kMaxTableColumns);
    if (rows.isEmpty() || width < 1)
        return QString();

    QStringList lines;
    lines.append(markdownTableRow(rows.first(), width));
    // For two columns this gives "| --- | --- |", matching the cell count of the other lines.
    lines.append(u'|' + QStringLiteral(" --- |").repeated(width));
    for (qsizetype i = 1; i < rows.size(); ++i)
        lines.append(markdownTableRow(rows[i], width));
    return lines.join(u'\n');
}

std::optional<QString> wordMarkdown(const ZipArchive &archive)
{
    // Styles and numbering first, so that only one part's tree is held at a time.
    Conversion conversion;
    conversion.styleNames = wordStyleNames(archive);
    conversion.orderedListIds = orderedListIds(archive);

    const auto root = OfficeXML::parseMember(archive, QStringLiteral("word/document.xml"));
    if (!root)
        return std::nullopt;
    const QList<const OfficeXML *> bodies = root->descendants(u"body");
    if (bodies.isEmpty())
        return std::nullopt;
    const OfficeXML &body = *bodies.first();

    // Must precede the font size pass, which already spends from the budget; the size in turn must
    // be known before the first paragraph is judged against it.
    conversion.budget = TextBudget::forDocument(archive.limits().maxDocumentBytes);
    conversion.bodySize = bodyFontSize(body, conversion.budget);

    QStringList blocks;
    for (const auto &child : body.children()) {
        // Stops early on a long document instead of converting the remaining blocks for a result
        // that is dropped anyway.
        if (conversion.budget.isSpent())
            return std::nullopt;
        if (child->name() == u"p") {
            if (std::optional<QString> block = paragraphMarkdown(*child, conversion))
                blocks.append(*block);
        } else if (child->name() == u"tbl" && child->child(u"tr")) {
            blocks.append(wordTableMarkdown(*child, conversion.budget));
        }
    }
    // Catches a budget that ran out in the last block, which the check at the top of the loop no
    // longer sees.
    if (conversion.budget.isSpent())
        return std::nullopt;

    // Consecutive list items stay together; everything else is a paragraph of its own.
    QString markdown;
    // The blocks "- a", "- b" and "text" are joined as "- a", one line break, "- b", a blank line,
    // then "text".
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        if (i > 0)
            markdown += isListLine(blocks[i]) && isListLine(blocks[i - 1])
                            ? QStringView(u"\n")
                            : QStringView(u"\n\n");
        markdown += blocks[i];
    }
    return markdown;
}

} // namespace quorlin::processing
