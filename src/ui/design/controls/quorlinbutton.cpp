/*
 * Paints a push button by hand on top of QAbstractButton, which supplies the text and the pressed,
 * enabled and focus state. The style in m_style drives both halves of the work: the size methods
 * measure the label in labelFont() plus padding(), and paintEvent() draws with that same font and
 * padding, so the two must change together. Hover arrives from m_hover as a strength that
 * paintEvent() mixes into fills and borders. Colours are looked up during painting, so no style
 * colour is cached apart from the text tint inside m_style.
 */
#include "ui/design/controls/quorlinbutton.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/behaviour/hovertracker.h"
#include "ui/design/labels/textmetrics.h"
#include "ui/design/theme/themedwidgets.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace quorlin::ui::design {

namespace {

using Kind = QuorlinButtonStyle::Kind;

constexpr qreal disabledOpacity = 0.45;

// Scales the alpha the colour already has instead of replacing it, so a translucent theme colour
// keeps its proportion: alpha 0.5 with factor 0.45 becomes 0.225.
QColor withOpacity(QColor color, qreal factor)
{
    color.setAlphaF(float(color.alphaF() * factor));
    return color;
}

} // namespace

QuorlinButton::QuorlinButton(const QString &text, QuorlinButtonStyle style, QWidget *parent)
    : QAbstractButton(parent), m_style(style), m_hover(new HoverTracker(this))
{
    setText(text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // A narrower button wraps its label onto more lines, so its height depends on its width and
    // layouts must ask heightForWidth().
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    followTheme(this);
}

void QuorlinButton::setButtonStyle(QuorlinButtonStyle style)
{
    m_style = style;
    // Kind and font size both enter the size hints, so a repaint alone would leave the button at
    // its old size.
    updateGeometry();
    update();
}

bool QuorlinButton::isHovering() const
{
    return m_hover->isOn();
}

QSizeF QuorlinButton::padding(Kind kind)
{
    return kind == Kind::text ? QSizeF(6, 3) : QSizeF(12, 6);
}

qreal QuorlinButton::cornerRadius(Kind kind)
{
    return kind == Kind::text ? 6 : 8;
}

QFont QuorlinButton::labelFont() const
{
    return designFont(m_style.size, AppTheme::buttonWeight);
}

QSize QuorlinButton::sizeHint() const
{
    const QSizeF pad = padding(m_style.kind);
    const QSizeF text = textmetrics::naturalSize(labelFont(), this->text());
    // Rounded up because a lost fraction would make the label wrap. A label 40.2 wide in the solid
    // style needs 40.2 + 24 = 64.2 and gets 65.
    return QSize(int(std::ceil(text.width() + 2 * pad.width())),
                 int(std::ceil(text.height() + 2 * pad.height())));
}

QSize QuorlinButton::minimumSizeHint() const
{
    const QSizeF pad = padding(m_style.kind);
    const qreal line = textmetrics::naturalSize(labelFont(), QString()).height();
    // The label's width is left out on purpose of wrapping: a layout may squeeze the button, and
    // heightForWidth() then claims the extra lines.
    return QSize(int(std::ceil(2 * pad.width())), int(std::ceil(line + 2 * pad.height())));
}

int QuorlinButton::heightForWidth(int width) const
{
    const QSizeF pad = padding(m_style.kind);
    // Wraps in the width left between the paddings, the same width paintEvent() draws in: a solid
    // button 100 wide wraps its label at 76.
    const qreal text = textmetrics::wrappedHeight(labelFont(), this->text(),
                                                  width - 2 * pad.width());
    return int(std::ceil(text + 2 * pad.height()));
}

void QuorlinButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool enabled = isEnabled();
    const bool pressed = enabled && isDown();
    const qreal hover = enabled ? m_hover->value() : 0;
    const Kind kind = m_style.kind;
    // Half a unit in on each side, so the outline's stroke of width 1, centred on this path, stays
    // inside the widget instead of being clipped.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, cornerRadius(kind), cornerRadius(kind));

    QColor label;
    switch (kind) {
    case Kind::solid:
    case Kind::danger: {
        // Pressed wins over hover; a disabled button shows neither.
        qreal factor = 1.0 + (0.88 - 1.0) * hover;
        // Without a press, half hover gives 1 - 0.12 * 0.5 = 0.94 and full hover 0.88.
        if (pressed)
            factor = 0.78;
        if (!enabled)
            factor = disabledOpacity;
        const QColor base =
            kind == Kind::solid ? AppTheme::accent().toColor() : AppTheme::danger.toColor();
        painter.fillPath(shape, withOpacity(base, factor));
        label = Qt::white;
        break;
    }
    case Kind::outline: {
        // Set on the painter, so it also dims the label drawn at the end. The solid and danger
        // styles fade only their fill and keep a fully white label.
        if (!enabled)
            painter.setOpacity(disabledOpacity);
        const qreal fill = pressed ? 1.0 : hover;
        if (fill > 0)
            painter.fillPath(shape, withOpacity(AppTheme::hoverFill.current(), fill));
        const QColor border =
            blend(AppTheme::border.current(), AppTheme::accentOutline().current(), hover);
        painter.setPen(QPen(border, 1));
        painter.drawPath(shape);
        label = AppTheme::textPrimary.current();
        break;
    }
    case Kind::text:
        if (!enabled)
            painter.setOpacity(disabledOpacity);
        if (hover > 0)
            painter.fillPath(shape, withOpacity(AppTheme::hoverFill.current(), hover));
        // A press adds no fill in this style, so the dimmer label is what shows it.
        label = withOpacity(m_style.tint.current(), pressed ? 0.6 : 1.0);
        break;
    }

    if (showsFocusRing()) {
        // Inside the button, where its layout leaves room: on a fill in white, elsewhere in the
        // accent. A disabled button takes no focus.
        const bool filled = kind == Kind::solid || kind == Kind::danger;
        const qreal inset = filled ? 2.5 : 1.5;
        QPainterPath ring;
        // The box is already 0.5 in, hence the correction: on a solid button the inset 2.5 moves
        // the path 2 further, and the radius becomes 8 - 2.5 + 0.5 = 6, which keeps the ring's
        // corners parallel to the button's. The lower bound keeps a larger inset from giving a
        // negative radius.
        ring.addRoundedRect(box.adjusted(inset - 0.5, inset - 0.5, 0.5 - inset, 0.5 - inset),
                            std::max<qreal>(0, cornerRadius(kind) - inset + 0.5),
                            std::max<qreal>(0, cornerRadius(kind) - inset + 0.5));
        painter.setPen(QPen(filled ? QColor(Qt::white) : AppTheme::accent().toColor(), filled ? 1.5 : 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(ring);
    }

    const QSizeF pad = padding(kind);
    painter.setFont(labelFont());
    painter.setPen(label);
    painter.drawText(QRectF(rect()).adjusted(pad.width(), pad.height(), -pad.width(),
                                             -pad.height()),
                     Qt::AlignCenter | textmetrics::wrapFlags(), text());
}

bool QuorlinButton::showsFocusRing() const
{
    // Only for focus that came from the keyboard: a click leaves no ring behind.
    return hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void QuorlinButton::changeEvent(QEvent *event)
{
    // Either change can alter the measured label, so the layout has to ask for the hints again.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        updateGeometry();
    QAbstractButton::changeEvent(event);
}

} // namespace quorlin::ui::design
