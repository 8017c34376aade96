#include "wiki/wikidocument.h"

#include "markdown/markdownplaintext.h"
#include "platform/graphemes.h"
#include "wiki/blanks.h"

#include <QRegularExpression>
#include <QStringList>

#include <utility>

namespace quorlin::wiki {

const QSet<QString> WikiDocument::excludedSectionTitles{QStringLiteral("구성 메모")};

namespace {

// A line in the form the synthesis is asked for: "- " + memo title + " (yyyy-MM-dd)". line is
// trimmed of blanks. Such a line stays hidden even when its title no longer names a member (a
// memo retitled or taken off the page since).
bool isProgramMemberLine(QStringView line)
{
    // "- " + at least one title character + " (" + ten date characters + ")".
    constexpr qsizetype dateSuffix = 13; // " (yyyy-MM-dd)"
    if (!line.startsWith(u"- ") || line.size() < 2 + 1 + dateSuffix)
        return false;
    const QStringView suffix = line.last(dateSuffix);
    if (!suffix.startsWith(u" (") || !suffix.endsWith(u')'))
        return false;
    const QStringView date = suffix.sliced(2, 10);
    for (qsizetype i = 0; i < date.size(); ++i) {
        const bool dash = i == 4 || i == 7;
        const QChar c = date.at(i);
        if (dash ? c != u'-' : (c < u'0' || c > u'9'))
            return false;
    }
    // The title is what stands between; a line of blanks there names no memo.
    return !blanks::trimmedBlanks(line.sliced(2, line.size() - 2 - dateSuffix)).isEmpty();
}

// The text after a list marker ("-", "*", "+", "1." or "1)") and the blanks that follow it;
// nothing when the line is no list item.
std::optional<QStringView> listItemText(QStringView line)
{
    qsizetype marker = 0;
    if (line.startsWith(u'-') || line.startsWith(u'*') || line.startsWith(u'+')) {
        marker = 1;
    } else {
        while (marker < line.size() && marker < 9 && line.at(marker) >= u'0' && line.at(marker) <= u'9')
            ++marker;
        if (marker == 0 || marker >= line.size() || (line.at(marker) != u'.' && line.at(marker) != u')'))
            return std::nullopt;
        ++marker;
    }
    const QStringView rest = line.sliced(marker);
    const QStringView text = blanks::withoutLeadingBlanks(rest);
    if (text.size() == rest.size()) // "-x" or "1.x" is no list item
        return std::nullopt;
    return text;
}

// A date as the model writes one in the list: year, month and day joined by "-" or "." (the same
// one twice, a dot after the day allowed), then maybe a time ("10:00", "10:00:30").
bool isListedDate(QStringView text)
{
    static const QRegularExpression date(QStringLiteral(
        "^[0-9]{4}([-.])[0-9]{1,2}\\1[0-9]{1,2}\\.?(?:[ T][0-9]{1,2}:[0-9]{2}(?::[0-9]{2})?)?$"));
    return date.match(blanks::trimmedBlanks(text).toString()).hasMatch();
}

// The text without a trailing "…" or "...", which the model writes where it shortened a title;
// nothing when there is none.
std::optional<QStringView> withoutEllipsis(QStringView text)
{
    for (const QStringView mark : {QStringView(u"\u2026"), QStringView(u"...")}) {
        if (text.endsWith(mark))
            return blanks::trimmedBlanks(text.chopped(mark.size()));
    }
    return std::nullopt;
}

// Whether text begins one of the titles, cut short: at least two characters, not the whole title.
bool shortensMember(QStringView text, const QSet<QString> &memberTitles)
{
    if (platform::graphemeCount(text.toString()) < 2)
        return false;
    for (const QString &title : memberTitles) {
        if (title.size() > text.size() && title.startsWith(text))
            return true;
    }
    return false;
}

// Whether an item's text (its date already taken off) names a member: its title whole, or cut
// short and marked so with an ellipsis, or cut short before a date (the dated form is the list's
// own, so the shortened title is the model's).
bool namesMemberByText(QStringView text, bool dated, const QSet<QString> &memberTitles)
{
    if (memberTitles.contains(text.toString()))
        return true;
    if (const std::optional<QStringView> shortened = withoutEllipsis(text))
        return shortensMember(*shortened, memberTitles);
    return dated && shortensMember(text, memberTitles);
}

// A list item naming one of the page's member memos by its title, or by its title cut short,
// with or without a date in parentheses after it, whatever the marker. line is trimmed of blanks.
bool namesMember(QStringView line, const QSet<QString> &memberTitles)
{
    if (memberTitles.isEmpty())
        return false;
    const std::optional<QStringView> text = listItemText(line);
    if (!text)
        return false;
    // A title may end in parentheses of its own: the whole text is tried first.
    if (namesMemberByText(*text, false, memberTitles))
        return true;
    if (!text->endsWith(u')'))
        return false;
    const qsizetype open = text->lastIndexOf(u'(');
    if (open <= 0 || !isListedDate(text->sliced(open + 1, text->size() - open - 2)))
        return false;
    return namesMemberByText(blanks::trimmedBlanks(text->first(open)), true, memberTitles);
}

// A member of the list: a line in the program's form or a list item naming a member memo.
// line is trimmed of blanks.
bool isMemberLine(QStringView line, const QSet<QString> &memberTitles)
{
    return isProgramMemberLine(line) || namesMember(line, memberTitles);
}

// The parser's state while it walks the lines.
struct Parser {
    explicit Parser(const QSet<QString> &titles)
        : memberTitles(titles)
    {
    }

    const QSet<QString> &memberTitles;
    WikiDocument document;
    bool inFence = false;
    bool titleSkipped = false;
    std::optional<QString> openTitle;
    QStringList openLines;
    QStringList leadLines;
    // Inside an excluded section's leading list, which is dropped. The section before it stays
    // open, so text written after the list (by hand, below the last section) is shown there.
    bool inMemberList = false;
    // Whether the list has shown a member yet, and the plain lines held before it: the model
    // introduces the list with a line of its own ("이 위키를 구성하는 메모:"), dropped with the
    // list once a member follows, shown when none does.
    bool memberSeen = false;
    QStringList heldLines;

    void showHeldLines()
    {
        for (const QString &held : std::exchange(heldLines, {}))
            addText(held);
    }

    // A line under the excluded heading, before the list has ended: whether it was taken (a
    // blank, a member, or a plain line held before the first member). A line not taken ends the
    // list, after the held lines.
    bool takeInMemberList(QStringView start, QStringView line)
    {
        const QStringView trimmed = blanks::trimmedBlanks(start);
        if (trimmed.isEmpty()) {
            if (!heldLines.isEmpty())
                heldLines.append(line.toString());
            return true;
        }
        if (isMemberLine(trimmed, memberTitles)) {
            memberSeen = true;
            heldLines.clear();
            return true;
        }
        if (!memberSeen && !listItemText(trimmed) && !startsFence(start)) {
            heldLines.append(line.toString());
            return true;
        }
        return false;
    }

    static bool startsFence(QStringView start) { return start.startsWith(u"```") || start.startsWith(u"~~~"); }

    void addText(QStringView line)
    {
        showHeldLines();
        QStringList &lines = openTitle ? openLines : leadLines;
        // Its own paragraph, not a continuation of the text above the member list.
        if (std::exchange(inMemberList, false) && !lines.isEmpty()
            && !blanks::trimmedBlanks(lines.last()).isEmpty())
            lines.append(QString());
        lines.append(line.toString());
    }

    void flushSection()
    {
        if (!openTitle)
            return;
        const QString body = openLines.join(u'\n').trimmed();
        openLines.clear();
        const QString title = *std::exchange(openTitle, std::nullopt);
        const int number = int(document.sections.size()) + 1;
        document.sections.append({number, title, body});
    }

    void take(QStringView line)
    {
        if (line.endsWith(u'\r'))
            line.chop(1);
        // Only the start of the line decides; testing the left-trimmed line keeps "## " with
        // nothing after it a heading (fully trimmed it would read "##").
        const QStringView start = blanks::withoutLeadingBlanks(line);
        if (startsFence(start)) {
            inFence = !inFence;
            addText(line);
        } else if (inFence) {
            addText(line);
        } else if (!titleSkipped && start.startsWith(u"# ")) {
            titleSkipped = true;
        } else if (start.startsWith(u"## ")) {
            showHeldLines();
            const QString title = blanks::trimmedBlanks(start.sliced(3)).toString();
            inMemberList = WikiDocument::excludedSectionTitles.contains(title);
            memberSeen = false;
            if (inMemberList)
                return;
            flushSection();
            openTitle = title;
        } else if (inMemberList && takeInMemberList(start, line)) {
            return;
        } else {
            addText(line);
        }
    }
};

} // namespace

WikiDocument WikiDocument::parse(const QString &markdown, const QSet<QString> &memberTitles)
{
    // Compared as the list writes them, without surrounding blanks.
    QSet<QString> titles;
    titles.reserve(memberTitles.size());
    for (const QString &title : memberTitles) {
        const QStringView trimmed = blanks::trimmedBlanks(title);
        if (!trimmed.isEmpty())
            titles.insert(trimmed.toString());
    }
    Parser parser(titles);
    for (const QStringView line : QStringView(markdown).split(u'\n'))
        parser.take(line);
    parser.showHeldLines();
    parser.flushSection();
    parser.document.lead = parser.leadLines.join(u'\n').trimmed();
    parser.document.readingMinutes = readingMinutesOf(markdown);
    return std::move(parser.document);
}

std::optional<int> WikiDocument::readingMinutesOf(const QString &markdown)
{
    QString plain = markdown::markdownPlainText(markdown);
    plain.remove(u' ');
    const qsizetype characters = platform::graphemeCount(plain);
    if (characters <= 200)
        return std::nullopt;
    if (characters < 500)
        return 1;
    return int(characters / 500);
}

QString WikiDocument::sectionsMarkdown(const QList<Section> &sections)
{
    QStringList pieces;
    pieces.reserve(sections.size());
    for (const Section &section : sections) {
        // Concatenated rather than arg()-formatted so a "%1" in a title stays as written.
        pieces.append(QStringLiteral("## ") + QString::number(section.number).rightJustified(2, u'0')
                      + QStringLiteral("  ") + section.title + QStringLiteral("\n\n") + section.body);
    }
    return pieces.join(QStringLiteral("\n\n"));
}

} // namespace quorlin::wiki
