#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace quorlin::wiki {

// A wiki page's Markdown as the page screen reads it: the lead (text before the first "## "
// section), the numbered sections and an estimated reading time. The page's "# " title line and
// the member list of its "구성 메모" section are left out; text after that list is not.
//
// Any thread (a value).
struct WikiDocument {
    struct Section {
        int number = 0; // 1 for the first counted section, then consecutive
        QString title;  // after "## ", trimmed of blanks; may be empty
        QString body;   // the section's lines, trimmed; may be empty
        bool operator==(const Section &) const = default;
    };

    // Section titles that never become sections, compared exactly after trimming: "구성 메모",
    // the list of member memos that the synthesis writes last.
    static const QSet<QString> excludedSectionTitles;

    QString lead;                      // trimmed; may be empty
    QList<Section> sections;           // in the order of the text
    std::optional<int> readingMinutes; // none for short pages

    // One pass over the lines split at "\n"; one trailing "\r" is dropped from each line, so a
    // page saved with CRLF line ends reads like the same page with LF. Each line, tested with
    // leading tabs and space separators removed:
    // - "```" or "~~~" flips one fence flag (either closes either); the line stays as text.
    // - Inside a fence every line is text.
    // - The first "# " line of the whole text, wherever it stands, is dropped; later ones are text.
    // - "## " closes the open section and opens one titled by the rest, trimmed ("## " alone gives
    //   an empty title). "##x" and "### " are text.
    // - An excluded title's "## " line opens no section and closes none: it and the member lines
    //   and blank lines right after it are dropped, without taking a number. A member line is
    //   one as the synthesis is asked to write it, "- " + memo title + " (yyyy-MM-dd)" (blanks
    //   around allowed), or a list item ("-", "*", "+", "1." or "1)") naming one of memberTitles,
    //   maybe followed by a date in parentheses ("(2024-05-01)", "(2024.05.01)", either with a
    //   time "10:00"), or by that title cut short (at least two characters) and followed by "…",
    //   "..." or such a date. Plain lines before the first member (the model's introduction of the
    //   list) are dropped with it; when no member follows them they are text. Any other line, a
    //   bullet of the user's included, ends that list. It and what
    //   follows go to the section open before the heading (or the lead), after an empty line
    //   when that holds text already, so text written below the member list is shown.
    // - Anything else goes to the open section, or to the lead before the first section.
    // A closed section's body is its lines joined with "\n" and trimmed. A fence left open keeps
    // the rest of the text as text.
    // memberTitles are the titles the page's member memos are shown by. Reading time: see
    // readingMinutesOf. Never fails.
    static WikiDocument parse(const QString &markdown, const QSet<QString> &memberTitles = {});

    // The reading time of the whole text (title line, fences and the member list included): the
    // characters (grapheme clusters) of its plain text with every U+0020 removed (tabs and line
    // breaks count). 200 or fewer: none; 201 to 499: 1; from 500 on: C / 500 rounded down.
    static std::optional<int> readingMinutesOf(const QString &markdown);

    // The page body: for each section "## " + number as "%02d" + two spaces + title + "\n\n" +
    // body, the pieces joined with "\n\n" ("## 01  배경\n\n…"). Empty for no sections.
    static QString sectionsMarkdown(const QList<Section> &sections);

    bool operator==(const WikiDocument &) const = default;
};

} // namespace quorlin::wiki
