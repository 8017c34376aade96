#pragma once

#include "ui/design/theme/themecolor.h"

#include <QAbstractButton>

namespace quorlin::ui::design {

class HoverTracker;

// One of the four looks of a push button, with the label's font size in points.
struct QuorlinButtonStyle {
    enum class Kind { solid, outline, danger, text };

    Kind kind = Kind::solid;
    qreal size = 12.5;
    // The label colour of the text style (unused by the others).
    AdaptiveColor tint;

    static QuorlinButtonStyle solid(qreal size) { return {Kind::solid, size, {}}; }
    static QuorlinButtonStyle outline(qreal size) { return {Kind::outline, size, {}}; }
    static QuorlinButtonStyle danger(qreal size) { return {Kind::danger, size, {}}; }
    static QuorlinButtonStyle text(qreal size, AdaptiveColor tint)
    {
        return {Kind::text, size, tint};
    }
};

// A push button drawn in one of the four styles: solid (accent fill), danger (danger fill),
// outline (border, hover fill) and text (borderless, tinted label). The label is the button's
// text, set in the system font at the style's size with the button weight, wrapping when the
// button is narrower than its text. The whole padded rectangle takes clicks and hover.
//
// Hover fades with the quick animation; press and disabled looks apply at once. Focus moved by
// the keyboard draws a ring inside the button. The outline's
// hover border follows the live accent and the appearance.
//
// Threads: GUI thread only.
class QuorlinButton : public QAbstractButton {
    Q_OBJECT

public:
    QuorlinButton(const QString &text, QuorlinButtonStyle style, QWidget *parent = nullptr);

    const QuorlinButtonStyle &buttonStyle() const { return m_style; }
    void setButtonStyle(QuorlinButtonStyle style);
    bool isHovering() const;
    // Whether the button draws its focus ring: it has the focus, and the keyboard moved it
    // (Tab), so the user sees which button Space or Return presses.
    bool showsFocusRing() const;

    // Horizontal and vertical padding and corner radius of a style.
    static QSizeF padding(QuorlinButtonStyle::Kind kind);
    static qreal cornerRadius(QuorlinButtonStyle::Kind kind);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QFont labelFont() const;

    QuorlinButtonStyle m_style;
    HoverTracker *m_hover = nullptr;
};

} // namespace quorlin::ui::design
