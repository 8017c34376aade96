#include "markdown/markdownsyntax.h"

#include "markdown/blanks.h"

namespace quorlin::markdown {

namespace {

qsizetype leadingSpacesAndTabs(QStringView line)
{
    qsizetype i = 0;
    while (i < line.size() && isSpaceOrTab(line[i]))
        ++i;
    return i;
}

} // namespace

bool startsWithBulletMarker(QStringView text)
{
    return text.startsWith(u"- ") || text.startsWith(u"* ") || text.startsWith(u"+ ");
}

// The checkbox at the very start of an item's content ("[ ] ", "[x] " or "[X] ").
std::optional<bool> boxAtStart(QStringView content)
{
    if (content.size() < 4 || content[0] != u'[' || content[2] != u']' || content[3] != u' ')
        return std::nullopt;
    if (content[1] == u' ')
        return false;
    if (content[1] == u'x' || content[1] == u'X')
        return true;
    return std::nullopt;
}

QString trimmedSpacesAndTabs(QStringView line)
{
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && isSpaceOrTab(line[begin]))
        ++begin;
    while (end > begin && isSpaceOrTab(line[end - 1]))
        --end;
    return line.sliced(begin, end - begin).toString();
}

int indentLevel(QStringView line)
{
    int width = 0;
    for (const QChar c : line) {
        if (c == u' ')
            width += 1;
        else if (c == u'\t')
            width += 4;
        else
            break;
    }
    return width / 2;
}

std::optional<Heading> heading(QStringView line)
{
    const QString trimmed = trimmedSpacesAndTabs(line);
    int signs = 0;
    while (signs < trimmed.size() && trimmed[signs] == u'#')
        ++signs;
    if (signs < 1 || signs > 6 || signs >= trimmed.size() || trimmed[signs] != u' ')
        return std::nullopt;
    return Heading{signs, trimmed.sliced(signs + 1)};
}

std::optional<NumberedItem> numberedItem(QStringView line)
{
    const QString trimmed = trimmedSpacesAndTabs(line);
    const qsizetype dot = trimmed.indexOf(u'.');
    if (dot <= 0 || dot + 1 >= trimmed.size() || trimmed[dot + 1] != u' ')
        return std::nullopt;
    for (qsizetype i = 0; i < dot; ++i) {
        if (!trimmed[i].isNumber())
            return std::nullopt;
    }
    bool ok = false;
    const qint64 parsed = QStringView(trimmed).first(dot).toLongLong(&ok);
    return NumberedItem{ok ? parsed : 1, trimmed.sliced(dot + 2), dot + 2};
}

QStringList tableCells(QStringView line)
{
    QString row = trimmedSpacesAndTabs(line);
    if (row.startsWith(u'|'))
        row.remove(0, 1);
    if (row.endsWith(u'|'))
        row.chop(1);
    QStringList cells = row.split(u'|');
    for (QString &cell : cells)
        cell = trimmedSpacesAndTabs(cell);
    return cells;
}

bool isTableSeparator(QStringView line)
{
    const QStringList pieces = tableCells(line);
    if (pieces.isEmpty())
        return false;
    for (const QString &piece : pieces) {
        if (piece.isEmpty() || !piece.contains(u'-'))
            return false;
        for (const QChar c : piece) {
            if (c != u'-' && c != u':')
                return false;
        }
    }
    return true;
}

std::optional<CheckboxMark> leadingCheckbox(QStringView line)
{
    const qsizetype lead = leadingSpacesAndTabs(line);
    const QString trimmed = trimmedSpacesAndTabs(line);
    qsizetype contentStart = -1;
    if (startsWithBulletMarker(trimmed)) {
        contentStart = 2;
    } else if (trimmed.startsWith(u'>')) {
        // The quote's content is trimmed again, then may carry a bullet or a number.
        qsizetype at = 1;
        while (at < trimmed.size() && isSpaceOrTab(trimmed[at]))
            ++at;
        const QStringView quoted = QStringView(trimmed).sliced(at);
        if (startsWithBulletMarker(quoted))
            at += 2;
        else if (const auto item = numberedItem(quoted))
            at += item->textStart;
        contentStart = at;
    } else if (const auto item = numberedItem(trimmed)) {
        contentStart = item->textStart;
    }
    if (contentStart < 0)
        return std::nullopt;
    const auto checked = boxAtStart(QStringView(trimmed).sliced(contentStart));
    if (!checked)
        return std::nullopt;
    return CheckboxMark{lead + contentStart, *checked};
}

std::optional<QString> toggleCheckbox(int line, const QString &text)
{
    QStringList lines = text.split(u'\n');
    if (line < 0 || line >= lines.size())
        return std::nullopt;
    const auto mark = leadingCheckbox(lines[line]);
    if (!mark)
        return std::nullopt;
    lines[line].replace(mark->position, 3, mark->checked ? QStringLiteral("[ ]") : QStringLiteral("[x]"));
    return lines.join(u'\n');
}

std::optional<ParsedLink> parseLink(QStringView text)
{
    if (!text.startsWith(u'['))
        return std::nullopt;
    const qsizetype close = text.indexOf(u']', 1);
    if (close < 0 || close + 1 >= text.size() || text[close + 1] != u'(')
        return std::nullopt;
    const qsizetype end = text.indexOf(u')', close + 2);
    if (end < 0)
        return std::nullopt;
    return ParsedLink{text.sliced(1, close - 1).toString(),
                      trimmedSpacesAndTabs(text.sliced(close + 2, end - close - 2)), end + 1};
}

std::optional<qsizetype> lineBreakTag(QStringView text)
{
    if (text.size() < 4 || text[0] != u'<' || (text[1] != u'b' && text[1] != u'B')
        || (text[2] != u'r' && text[2] != u'R'))
        return std::nullopt;
    qsizetype at = 3;
    while (at < text.size() && text[at] == u' ')
        ++at;
    if (at < text.size() && text[at] == u'/')
        ++at;
    if (at < text.size() && text[at] == u'>')
        return at + 1;
    return std::nullopt;
}

} // namespace quorlin::markdown
