#pragma once

#include "markdown/richmemodocument.h"

#include <QFont>
#include <QList>
#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextLayout>

#include <optional>

class QTextBlock;
class QTextDocument;

namespace quorlin::ui::editors {

// How the rich memo editor shows its tokens: each block's kind sits in its QTextBlockFormat
// (blockToken), each run's inline bits in its QTextCharFormat (inlineBits); the styler derives
// fonts, fixed line pitches, indents, list numbers and links from them.
//
// What it writes falls in two layers:
// - Document formats that do not depend on the colour scheme (fonts, line pitch, indents, list
//   numbers, link anchors, the painted stamp). The text view puts them into the document inside
//   the edit that caused them, so they add no undo step of their own.
// - Colours (text colours by block, the code fill, link colours) as the blocks' layout formats,
//   outside the document and its undo history, so a scheme or accent change recolours without
//   an edit (applyColours).
//
// Threads: GUI thread only (fonts and the width cache).
class RichMemoStyler {
public:
    using Block = markdown::RichMemoDocument::Block;
    using Inline = markdown::RichMemoDocument::Inline;

    // Format properties of the editor's document.
    enum Property {
        blockToken = QTextFormat::UserProperty + 0x5200, // QString, on the block format
        inlineBits,                                      // int, on the character format
        paintedStamp,                                    // QString, on the character format
        listNumber,                                      // int, on a numbered block's format
    };

    // The width of one list level and the gap between a marker and its text.
    static constexpr qreal listColumn = 32;
    static constexpr qreal markerGap = 7;

    explicit RichMemoStyler(qreal bodySize = 14, qreal lineHeight = 1.7)
        : m_bodySize(bodySize), m_lineHeight(lineHeight)
    {
    }

    qreal bodySize() const { return m_bodySize; }
    qreal lineHeight() const { return m_lineHeight; }

    // Point size of a block: h1 round(1.6·b), h2 round(1.3·b), h3 b + 1.5, literal b − 1.5,
    // everything else b.
    qreal blockSize(const Block &block) const;
    // The font text of a block is drawn in, before inline bits.
    QFont baseFont(const Block &block) const;
    // The font of a run: monospaced one point smaller for code, the heavy weight for bold in
    // headings and bold elsewhere, an oblique face for italic outside code.
    QFont font(const Block &block, Inline style) const;
    // The ceiling of the tallest default line of the base font and, when installed, the
    // Korean face at the block size.
    qreal naturalLineHeight(const Block &block) const;
    // The fixed line pitch max(multiple × size, natural height); multiple 1.35 for headings.
    qreal linePitch(const Block &block) const;
    // The head indent a block gets when no list widens it: (depth + 1) × 32 for list items, 16
    // for quotes, 0 otherwise.
    static qreal defaultIndent(const Block &block);
    // A numbered list's indent: depth × 32 + max(ceil(width of the widest number + 9), 32),
    // the width measured on as many "8" as the number has digits and a full stop.
    qreal numberedIndent(int depth, int widest) const;

    // The block format of a paragraph: its token, fixed pitch, indent (the default when none)
    // and the heading's space above. No list number.
    QTextBlockFormat blockFormat(const Block &block, std::optional<qreal> indent = {}) const;
    // The character format of new text typed in a block with these inline bits: the bits and the
    // font, without stamp, colour or link.
    QTextCharFormat charFormat(const Block &block, Inline style) const;

    // "<token>|<inline>|<indent>" with the indent in its shortest form with at least one
    // fractional digit ("ul1|3|64.0", "body|0|0.0").
    static QString stamp(const Block &block, int inlineValue, qreal indent);

    // The block a paragraph carries (body when it has no token).
    static Block blockOf(const QTextBlock &block);
    static Inline inlineOf(const QTextCharFormat &format);

    // The baseline's distance from the top of a line of height lineHeight for text of
    // pointSize: the ascent and descent of the system font and the Korean face (0.8 and 0.2 of
    // the size when none measures), centred and never above the line's top, rounded.
    static int baselineOffset(qreal lineHeight, qreal pointSize);
    // "Noto Sans CJK KR" when installed, else empty: the face whose metrics join line heights.
    static QString koreanFamily();
    // For tests: pretend the Korean face is missing (true) or present when installed (false).
    static void setKoreanFaceIgnored(bool ignored);

    // The restyle pass over a whole document. Numbers and indents are worked out for every
    // paragraph; formats are rewritten only for paragraphs that touch dirty (a range of
    // characters, none for nothing) and are not painted as they should be, or whose number or
    // indent changed; everything repaints all. Links (http and https only, none in code or
    // literal paragraphs) follow the text of touched paragraphs. Changes are made through one
    // edit block joined to the document's last undo step when there is one, so a restyle is
    // never an undo step of its own. Colours are refreshed for every touched or repainted
    // paragraph.
    struct Range {
        int from = 0;
        int length = 0;
    };
    struct Result {
        int repainted = 0; // paragraphs whose document formats were rewritten
        int recoloured = 0;
    };
    Result restyle(QTextDocument &document, std::optional<Range> dirty, bool everything) const;

    // The same pass for an edit inside one paragraph that left every paragraph's kind, number
    // and indent as the last pass stored them (the caller knows the paragraphs and their
    // emptiness are as they were): only the paragraphs the whole pass would count as touched
    // are looked at, with the same result. nullopt, with nothing changed, when dirty spans
    // paragraphs or its paragraph's kind, number or indent is not what was painted.
    std::optional<Result> restyleWithin(QTextDocument &document, Range dirty) const;

    // Sets a block's colour layer: the text colour of its kind, the code fill under code runs
    // and the accent under links, in the scheme shown now.
    void applyColours(const QTextBlock &block) const;

private:
    struct Paragraph;
    struct Touching;
    struct Pass;
    void visit(Pass &pass, const QTextBlock &block, const Block &kind, qreal indent, int wantedNumber, bool touches,
               bool everything) const;
    void repaint(QTextDocument &document, const QTextBlock &block, const Block &kind, qreal indent,
                 int number, const QList<QPair<int, int>> &links) const;

    qreal m_bodySize;
    qreal m_lineHeight;
};

} // namespace quorlin::ui::editors
