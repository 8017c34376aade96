#pragma once

#include <QFont>
#include <QImage>
#include <QList>
#include <QStringList>
#include <QString>
#include <QStringView>
#include <QTextFormat>

#include <optional>

class QTextCharFormat;
class QTextCursor;
class QTextDocument;

namespace quorlin::ui::editors {

// Turns the stored Markdown of a note, a wiki page or a chat answer into a styled QTextDocument
// for reading. The block pass is line-based: every source line is looked at on its own (fenced
// code and tables take several), consecutive text lines stay separate paragraphs, and nesting is
// shown by indentation only. Each block's text goes through the inline pass (renderInline).
//
// Block rules, first match wins: blank-line run (one empty paragraph), backtick fence (12-pt
// monospaced on subtleFill, unclosed = to the end), table (border 1, padding 6, 14-pt semibold
// header), "---"/"***"/"___" (a clipped rule of 200 "─" at 8 pt), heading (semibold
// 20/17/15/14/13/12 pt; 5 and 6 secondary), bullet "- "/"* "/"+ " (•/◦/▪ by level mod 3),
// quote ">", numbered item ("1. "; only "." numbers an item), paragraph. List indent: first line
// level × 18, wrapped lines 18 more (a tab counts 4 spaces, two spaces one level). An item whose
// content starts with "[ ] " or "[x] " shows "☐ "/"☑ " at body × 1.45 instead of its bullet;
// when canToggle, an unticked box is accent-coloured and the glyph run carries
// checkboxLineProperty = its source line.
//
// Links and bare addresses become anchors only for http, https and mailto; other schemes stay
// plain text. Images are read only from regular local files of at most imageByteLimit bytes.
//
// Colours are those of the scheme in force when rendering; a scheme or accent change needs a new
// render. GUI thread only; keeps no state between calls.
class MarkdownRenderer {
public:
    MarkdownRenderer() = delete;

    // Integer property of the checkbox glyph run: the 0-based source line of its item.
    static constexpr int checkboxLineProperty = QTextFormat::UserProperty + 1;
    static constexpr qint64 imageByteLimit = 20 * 1024 * 1024;
    static constexpr qreal maxImageWidth = 360;

    struct Options {
        qreal bodySize = 14;
        bool canToggle = false;
        // Relative image addresses are looked up here; empty: none are.
        QString dataRoot;
    };

    // Replaces the document's content by the rendered text. An empty text gives one empty block.
    static void render(QTextDocument &document, const QString &markdown, const Options &options);

    // One block written by appendLines: the line it starts at (counted in the lines given) and
    // the document's length before it was written, where removing the rest takes it away.
    struct WrittenBlock {
        qsizetype line = 0;
        int position = 0;
    };
    // Continues a render line by line, for a text that grows (a streamed answer): lines are the
    // source lines from firstLine on (it numbers the checkboxes), and firstLine must start a
    // block. With continues, document holds the blocks render() writes before firstLine and
    // gets the rest after them; else it is replaced by these lines' blocks alone, as render()
    // writes them after earlier ones. Answers the blocks written.
    static QList<WrittenBlock> appendLines(QTextDocument &document, const QStringList &lines,
                                           qsizetype firstLine, bool continues,
                                           const Options &options);

    // Appends one block's text at the cursor, styled from base (escapes, images, links, <br>,
    // bold, strikethrough, italic, inline code, bare web addresses). Unclosed or malformed
    // constructs show as typed.
    static void renderInline(QTextCursor &cursor, QStringView text, const QTextCharFormat &base,
                             const Options &options);

    // The image at a local address: a file URL, a path ("~" is the home folder) or a path
    // relative to dataRoot. None for http(s) addresses, missing or unreadable files, anything
    // that is not a regular file (folders, FIFOs, devices) and files over imageByteLimit.
    static std::optional<QImage> loadImage(const QString &address, const QString &dataRoot);

    // Inserts text at the cursor without its carriage returns: the document would make each a
    // paragraph break, while a CRLF note should read like an LF one. The source lines keep them.
    static void insertText(QTextCursor &cursor, const QString &text, const QTextCharFormat &format);

    // True for the schemes a link may have to be shown as one and opened: http, https, mailto.
    static bool isOpenableLink(const QUrl &url);

    // The monospaced font at a size in design points (as designFont counts them).
    static QFont monospacedFont(qreal points);
};

} // namespace quorlin::ui::editors
