#include "wiki/wikidocument.h"

#include "markdown/markdownplaintext.h"
#include "platform/graphemes.h"
#include "wiki/blanks.h"

#include <QStringList>

#include <utility>

namespace quorlin::wiki {

const QSet<QString> WikiDocument::excludedSectionTitles{QStringLiteral("구성 메모")};

namespace {

// A line of the member list as the synthesis writes it: "- " + memo title + " (yyyy-MM-dd)",
// blanks after it allowed; or a blank line, which the list may hold. Any other line below the
// heading, a bullet of the user's own included, is text. start is the line without its leading
// blanks.
bool isMemberListLine(QStringView start)
{
    const QStringView line = blanks::trimmedBlanks(start);
    if (line.isEmpty())
        return true;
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

// The parser's state while it walks the lines.
struct Parser {
    WikiDocument document;
    bool inFence = false;
    bool titleSkipped = false;
    std::optional<QString> openTitle;
    QStringList openLines;
    QStringList leadLines;
    // Inside an excluded section's leading list, which is dropped. The section before it stays
    // open, so text written after the list (by hand, below the last section) is shown there.
    bool inMemberList = false;

    void addText(QStringView line)
    {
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
        if (start.startsWith(u"```") || start.startsWith(u"~~~")) {
            inFence = !inFence;
            addText(line);
        } else if (inFence) {
            addText(line);
        } else if (!titleSkipped && start.startsWith(u"# ")) {
            titleSkipped = true;
        } else if (start.startsWith(u"## ")) {
            const QString title = blanks::trimmedBlanks(start.sliced(3)).toString();
            inMemberList = WikiDocument::excludedSectionTitles.contains(title);
            if (inMemberList)
                return;
            flushSection();
            openTitle = title;
        } else if (inMemberList && isMemberListLine(start)) {
            return;
        } else {
            addText(line);
        }
    }
};

} // namespace

WikiDocument WikiDocument::parse(const QString &markdown)
{
    Parser parser;
    for (const QStringView line : QStringView(markdown).split(u'\n'))
        parser.take(line);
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
