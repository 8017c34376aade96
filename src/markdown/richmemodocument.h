#pragma once

#include <QChar>
#include <QFlags>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

namespace quorlin::markdown {

struct RichMemoParagraph;

// The rich memo editor's line model and its conversions to and from stored Markdown.
//
// The editor never shows Markdown markers: each paragraph carries its kind (a Block) and each run
// of its characters its inline styles (an Inline set). The reader (fromMarkdown) turns stored
// Markdown into such paragraphs; the writer (toMarkdown) turns them back into normalised
// Markdown, escaping only what would otherwise read back differently.
//
// What the writer writes reads back to the same blocks and text, every character with the
// styles it was written with (code wins over the others; a backtick or line break in code reads
// back plain), and is written again unchanged. A blank at the edge of a styled stretch may lose
// the style, since no marker can close after a blank or open before one; a blank never gains
// one. Blanks there are CommonMark's white space: a tab, line feed, form feed, carriage return
// or space separator (a vertical tab or U+0085 is none and keeps its style). When no form of a
// paragraph reads back so, it is written without its styles, its text exact. Heading, bullet
// and numbered lines drop blanks at the start of their text.
//
// Everything here is a pure function of its arguments and never fails. Threads: any thread; a
// LineCache belongs to one editor and must not be shared between threads.
class RichMemoDocument {
public:
    RichMemoDocument() = delete;

    // True for the 32 printable ASCII punctuation characters (U+0021–U+002F, U+003A–U+0040,
    // U+005B–U+0060, U+007B–U+007E): every printable ASCII character that is neither a letter, a
    // digit nor a space. These are the characters CommonMark lets a backslash escape.
    static bool isEscapablePunctuation(QChar c);

    // The kind of a paragraph. Values are built through the named constructors, which clamp
    // heading levels to 1–6 and list depths to 0–6, so every Block in the program is in range.
    class Block {
    public:
        // In declaration order.
        enum class Kind { body, heading, quote, bullet, numbered, checklist, literal };

        Block() = default;
        static Block body() { return {}; }
        static Block heading(int level);
        static Block quote() { return Block(Kind::quote, 0, false); }
        static Block bullet(int depth);
        static Block numbered(int depth);
        static Block checklist(int depth, bool checked);
        // A line kept verbatim: fenced code (its fences included) and table rows.
        static Block literal() { return Block(Kind::literal, 0, false); }

        // The block of a token as the editor stores it: "quote", "literal", then "h<n>",
        // "ul<d>", "ol<d>", "cx<d>" (checked), "co<d>" (not checked), by prefix in that order;
        // the number is 0 when missing or not an integer and is then clamped. Anything else,
        // "body" included, is body.
        static Block fromToken(QStringView token);

        // "h2", "ul1", "ol0", "cx3", "co0", "body", "quote", "literal".
        QString token() const;

        Kind kind() const { return m_kind; }
        bool isList() const
        {
            return m_kind == Kind::bullet || m_kind == Kind::numbered || m_kind == Kind::checklist;
        }
        // The heading level 1–6; 0 for other kinds.
        int level() const { return m_kind == Kind::heading ? m_value : 0; }
        // The nesting depth 0–6 of a list item; 0 for other kinds.
        int depth() const { return m_kind == Kind::heading ? 0 : m_value; }
        // Whether a checklist item is ticked; false for other kinds.
        bool checked() const { return m_checked; }

        friend bool operator==(const Block &, const Block &) = default;

    private:
        Block(Kind kind, int value, bool checked) : m_kind(kind), m_value(value), m_checked(checked)
        {
        }

        Kind m_kind = Kind::body;
        int m_value = 0;
        bool m_checked = false;
    };

    static constexpr int maxDepth = 6;

    enum class InlineBit { bold = 1, italic = 2, strikethrough = 4, code = 8 };
    Q_DECLARE_FLAGS(Inline, InlineBit)

    // One run of the inline parser: text with the styles it was read with.
    struct InlineRun {
        QString text;
        Inline style;
        friend bool operator==(const InlineRun &, const InlineRun &) = default;
    };

    // One Markdown line read as a block and the content after its marker.
    struct Line {
        Block block;
        QString content;
    };

    // The Markdown written for paragraph contents (without the line prefix, which depends on the
    // neighbours through numbering), keyed by everything that content depends on. One per
    // editor: a writer run over unchanged paragraphs then costs a key and a lookup each.
    class LineCache {
    public:
        struct Key {
            QString text;
            // Length in UTF-16 units and raw inline value of each run, as the paragraph holds
            // them.
            QList<int> runs;
            bool literal = false;
            bool body = false;
            friend bool operator==(const Key &, const Key &) = default;
        };

        // Above this many entries the cache is emptied before the next store; nothing else ever
        // removes an entry.
        static constexpr qsizetype limit = 4000;

        QHash<Key, QString> lines;
    };

    // ---- Reading (richmemoreader.cpp) ----

    // The depth of a list indent: tabs count 2 and every other character 1, halved, at most 6.
    static int indentDepth(QStringView indent);

    // One Markdown line (without its line end) through the five line patterns in order:
    // heading, quote, checklist, bullet, numbered; anything else is body with the whole line.
    static Line parseLine(const QString &line);

    // The inline runs of a line's content, read over grapheme clusters (a marker, a backtick, ">"
    // or "|" always a character of its own, a mark after it text of its own): escapes, the
    // line-break tags "<br>", "<br/>", "<br />" and "<BR>" (each read as U+2028), code spans, and
    // the markers "***", "~~", "**", "__", "*", "_". "***" closes a bold and an italic open on
    // top of each other in either order, or with an italic alone on top closes it with its first
    // star.
    // When a marker is left open the result is the single plain run of plainInline(content).
    // Runs are not merged; empty content gives none.
    static QList<InlineRun> parseInline(const QString &content);

    // content with only backslash escapes and line-break tags resolved.
    static QString plainInline(const QString &content);

    // Stored Markdown as editor paragraphs: one per line (CR LF and CR count as LF), U+2028 read
    // as "<br>". Lines inside ``` or ~~~ fences (the fences included) and lines starting with
    // "|" are literal. The result is never empty; a Markdown ending in "\n" gives an empty last
    // paragraph, and an empty last line keeps its block ("- " gives an empty bullet).
    static QList<RichMemoParagraph> fromMarkdown(const QString &markdown);

    // ---- Writing (richmemowriter.cpp) ----

    // The paragraphs as Markdown, one line per paragraph joined by "\n": 2·depth spaces before
    // list markers ("- ", "- [x] ", "- [ ] ", "<n>. "), "#"×level and a space before headings,
    // "> " before quotes. Numbers count up per depth, restarting after any non-empty paragraph
    // that is not a deeper list item. An empty list ({} or one empty body paragraph) gives "".
    // With a cache, the contents of unchanged paragraphs come from it and new ones are stored.
    static QString toMarkdown(const QList<RichMemoParagraph> &paragraphs, LineCache *cache);

    // A paragraph's content Markdown: inline styles as "~~", "**", "*" markers opened after
    // leading blanks and closed before trailing ones (blanks are white space as the reader sees
    // it), markers that a blank-only run lacks closed before it, code as backtick spans (code
    // wins over the other styles); with escaped, every character that could be read as a
    // marker, escape or tag gets a backslash. A literal paragraph gives its text, each U+2028
    // as "\n".
    static QString inlineMarkdown(const RichMemoParagraph &paragraph, bool escaped);

    // text with U+2028 as "<br>" and a backslash before each "*", "_", "~" and backtick, and before
    // each backslash and "<" that stands as a character of its own (not joined to a following
    // mark).
    static QString escapeInline(QStringView text);

    // Whether content, written for paragraph, reads back to the same block (body paragraphs
    // only: no list, heading, quote, fence or table marker at its start) and the same runs as
    // the class comment has it: the same text, each character with its written styles, except
    // that a blank may have lost some.
    static bool roundTrips(const QString &content, const RichMemoParagraph &paragraph);

    // For a body block, content whose start would read as a block marker, fence or table row,
    // with that marker escaped ("\- x", "1\. x", "\```"); every other content as it is.
    static QString escapeLeadingMarker(const QString &content, const Block &block);
};

Q_DECLARE_OPERATORS_FOR_FLAGS(RichMemoDocument::Inline)

// One paragraph of editor text: its block, its characters (UTF-16, without a line end; U+2028 is
// a line break inside the paragraph) and its inline runs in order. Each run covers `length`
// UTF-16 units; runs are expected to cover the text exactly, with no two neighbours of the
// same style. The writer copes with runs that do not: neighbours of one style are joined,
// characters past the last run are plain and runs past the text are cut.
struct RichMemoParagraph {
    struct Run {
        int length = 0;
        RichMemoDocument::Inline style;
        friend bool operator==(const Run &, const Run &) = default;
    };

    RichMemoDocument::Block block;
    QString text;
    QList<Run> runs;

    friend bool operator==(const RichMemoParagraph &, const RichMemoParagraph &) = default;
};

size_t qHash(const RichMemoDocument::LineCache::Key &key, size_t seed = 0);

} // namespace quorlin::markdown
