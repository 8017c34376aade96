#pragma once

#include "ui/editors/markdownrenderer.h"

#include <QColor>
#include <QTextBlock>
#include <QTextEdit>

#include <functional>
#include <optional>

namespace quorlin::ui::editors {

// The read-only view in which notes, wiki pages and chat answers are read: selectable, not
// editable, no frame and no scroll bars. It shows the Markdown rendered by MarkdownRenderer (or
// the text as is in plain mode), gives every paragraph a fixed line height when a multiple is
// set, answers its height for a width so the surrounding layout grows with the text, opens
// clicked http, https and mailto links, and reports a click on a checkbox glyph (or on a
// character beside it) as the source line, without starting a selection.
//
// Rendering is skipped when the content's key (text, size, multiple, toggling, plain, and the
// colour scheme and accent it was drawn in) is unchanged, and the shown document is kept when a
// new render equals it. Measurements are cached per width, within half a point.
//
// Threads: GUI thread only.
class MarkdownTextView : public QTextEdit {
    Q_OBJECT

public:
    struct Content {
        QString text;
        qreal bodySize = 14;
        // Every paragraph gets a fixed line height derived from it; none: natural heights.
        std::optional<qreal> lineHeightMultiple;
        // Show the text as is, in textColor, instead of rendering Markdown.
        bool plain = false;
        // Plain mode only; invalid means the primary text colour.
        QColor textColor;
        // Report the width the text uses instead of the whole width offered.
        bool hugsText = false;
    };

    // What decides a render; equal keys render once.
    struct RenderKey {
        QString text;
        qreal bodySize = 0;
        qreal lineHeight = 0; // the multiple, 0 when none
        bool canToggle = false;
        bool plain = false;
        bool dark = false;
        quint32 accent = 0;
        bool operator==(const RenderKey &) const = default;
    };

    // The line of one paragraph: L = max(base, multiple × size), for an empty paragraph
    // max(6, round(0.5 × that)); the text sits (L − base) / 2 below the line's top.
    struct LineMetrics {
        qreal lineHeight = 0;
        qreal baselineOffset = 0;
    };
    static LineMetrics lineMetrics(qreal multiple, qreal size, qreal base, bool emptyParagraph);
    // Block property holding the paragraph's baseline offset (a qreal), for inspection.
    static constexpr int baselineOffsetProperty = QTextFormat::UserProperty + 2;
    // Gives every paragraph from from (invalid: the first) to the end its line for multiple.
    static void applyLineHeights(QTextDocument &document, qreal multiple, qreal bodySize,
                                 QTextBlock from = {});

    // dataRoot: where relative image addresses are looked up.
    explicit MarkdownTextView(QString dataRoot = {}, QWidget *parent = nullptr);

    // Shows content; renders only when its key changed.
    void setContent(const Content &content);
    const Content &content() const { return m_content; }
    // Called with the source line of a clicked checkbox. Its presence makes checkboxes
    // interactive (a change of presence renders again; a new function alone does not).
    void setCheckboxHandler(std::function<void(int line)> handler);
    // Opens a clicked link; by default the desktop's handler (QDesktopServices).
    void setLinkOpener(std::function<void(const QUrl &)> opener);

    // The size for an offered width: none for a width that is not finite and positive. Height
    // max(20, ceil(used) + 2); width the used width with hugsText, else the offered one.
    std::optional<QSizeF> sizeThatFits(qreal width) const;
    // The source line of the checkbox at or beside the character nearest a viewport point.
    std::optional<int> checkboxLineAt(const QPoint &viewportPoint) const;

    // How many times the content was rendered and measured (tests of the caches).
    int renderCount() const { return m_renderCount; }
    int measureCount() const { return m_measureCount; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Measured {
        qreal proposed = 0;
        QSizeF size;
    };

    void apply();
    RenderKey currentKey() const;
    std::unique_ptr<QTextDocument> makeDocument() const;

    QString m_dataRoot;
    Content m_content;
    std::function<void(int)> m_checkboxHandler;
    std::function<void(const QUrl &)> m_linkOpener;
    std::optional<RenderKey> m_key;
    mutable std::optional<Measured> m_measured;
    mutable int m_measureCount = 0;
    int m_renderCount = 0;
    QString m_pressedAnchor;
    QPoint m_pressPoint;
    bool m_checkboxPress = false;
};

} // namespace quorlin::ui::editors
