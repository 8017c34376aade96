#pragma once

#include <QList>
#include <QString>

#include <cstddef>

namespace quorlin::markdown {

// Divides Markdown text into styled spans: the markup characters (heading signs, quote and list
// markers, emphasis delimiters, backticks, code-fence lines) and the text they style. Its use in
// this system is stripMarkers(), which turns "## Title" into "Title" for display titles.
//
// Threads: any thread. The patterns are compiled once on first use and only read afterwards.
class MarkdownHighlighter {
public:
    enum class StyleKind { heading, marker, bold, italic, strikethrough, code, quote, listMarker };

    struct Style {
        StyleKind kind = StyleKind::marker;
        // 1 to 6 for a heading, 0 for every other kind.
        int level = 0;

        static Style heading(int level) { return {StyleKind::heading, level}; }
        static Style of(StyleKind kind) { return {kind, 0}; }
        bool operator==(const Style &) const = default;
    };

    // A range of the analysed text in UTF-16 code units (QString indices).
    struct Span {
        qsizetype location = 0;
        qsizetype length = 0;
        Style style;

        qsizetype end() const { return location + length; }
        bool operator==(const Span &) const = default;
    };

    MarkdownHighlighter() = delete;

    // The spans of the whole text, line by line, in the order found. Lines between two fence
    // lines (trimmed text beginning with three backticks) are code; fence lines are markers.
    static QList<Span> spans(const QString &text);

    // The block rule (heading, quote or list item) that matches the line, followed by the inline
    // spans over the rest of it. lineStart/lineLength delimit the line without its terminator.
    static QList<Span> lineSpans(const QString &text, qsizetype lineStart, qsizetype lineLength);

    // Inline code, bold, strikethrough and italics within the range. Code wins: an emphasis
    // match that touches a code span is skipped; other matches may overlap each other. Time is
    // linear in the length of the range.
    static QList<Span> inlineSpans(const QString &text, qsizetype start, qsizetype length);

    // The text without the ranges of its marker and list-marker spans. Never fails; time is
    // linear in the length of the text.
    static QString stripMarkers(const QString &text);
};

} // namespace quorlin::markdown
