/*
 * Draws a sign-in button by hand, with its own colours rather than the theme's. The size hints and
 * paintEvent() share the same measures: contentWidth() is the logo, the gap and the title, and
 * paintEvent() uses it to centre them. Painting goes in layers whose order matters: background,
 * logo and title, hover tint, then the dark scheme's border on top. A missing logo drops out of
 * both the measuring and the drawing through hasLogo().
 */
#include "ui/design/controls/googlesigninbutton.h"

#include "ui/design/theme/appearance.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/behaviour/hovertracker.h"
#include "ui/design/labels/textmetrics.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quorlin::ui::design {

using design::AppTheme;

GoogleSignInButton::GoogleSignInButton(const QString &title, bool fillsWidth, QWidget *parent,
                                       const QString &logoResource)
    : QAbstractButton(parent), m_fillsWidth(fillsWidth), m_hover(new HoverTracker(this, {.followsEnabled = true}))
{
    setText(title);
    setAccessibleName(title);
    // A missing resource leaves the pixmap null: the title then stands alone.
    m_logo = QPixmap(logoResource);
    // Only the horizontal policy differs between the two forms; the height stays at the hint's 40
    // in both.
    setSizePolicy(fillsWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (fillsWidth)
        setMaximumWidth(QWIDGETSIZE_MAX);
    connect(&design::Appearance::shared(), &design::Appearance::schemeChanged, this,
            qOverload<>(&QWidget::update));
}

bool GoogleSignInButton::isHovered() const
{
    return m_hover->isOn();
}

QColor GoogleSignInButton::titleColor(bool dark)
{
    return dark ? QColor(0xE3, 0xE3, 0xE3) : QColor(0x1F, 0x1F, 0x1F);
}

QColor GoogleSignInButton::backgroundColor(bool dark)
{
    return dark ? QColor(0x13, 0x13, 0x14) : QColor(0xF2, 0xF2, 0xF2);
}

QColor GoogleSignInButton::borderColor()
{
    return QColor(0x8E, 0x91, 0x8F);
}

QFont GoogleSignInButton::titleFont() const
{
    return design::designFont(14, QFont::Medium);
}

// A title 120.4 wide with the logo gives 120.4 + 18 + 10 = 148.4, rounded up to 149 so the title
// is not elided for want of a fraction.
int GoogleSignInButton::contentWidth() const
{
    const qreal title = design::textmetrics::naturalSize(titleFont(), text()).width();
    return int(std::ceil(title + (hasLogo() ? logoSide + spacing : 0)));
}

QSize GoogleSignInButton::sizeHint() const
{
    return QSize(contentWidth() + 2 * horizontalPadding, buttonHeight);
}

// Leaves no width for the title: 24 + 18 = 42 with the logo. paintEvent() elides whatever does not
// fit.
QSize GoogleSignInButton::minimumSizeHint() const
{
    return QSize(2 * horizontalPadding + (hasLogo() ? logoSide : 0), buttonHeight);
}

void GoogleSignInButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const bool dark = design::Appearance::shared().isDark();
    const QColor title = titleColor(dark);
    // Set before the first drawing call, so the background, logo, title and border all fade alike.
    if (!isEnabled())
        painter.setOpacity(disabledOpacity);

    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.setClipPath(shape);
    painter.fillPath(shape, backgroundColor(dark));

    // The row is centred when the button is wider than its content.
    const qreal left = (width() - contentWidth()) / 2.0;
    // At width 300 and content 149 the row starts at 75.5; at width 160 centring would give 5.5,
    // so the padding of 12 wins and the title is elided instead.
    qreal x = std::max<qreal>(horizontalPadding, left);
    if (hasLogo()) {
        const QRectF logo(x, (buttonHeight - logoSide) / 2.0, logoSide, logoSide);
        painter.drawPixmap(logo, m_logo, QRectF(m_logo.rect()));
        x += logoSide + spacing;
    }
    painter.setFont(titleFont());
    painter.setPen(title);
    const QRectF titleRect(x, 0, std::max<qreal>(0, width() - horizontalPadding - x), buttonHeight);
    const QString shown =
        QFontMetricsF(titleFont()).elidedText(text(), Qt::ElideRight, titleRect.width());
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);

    // The tint lies over logo and title alike.
    const qreal hover = isEnabled() ? m_hover->value() : 0;
    // Halfway through the fade the tint's alpha is 0.08 × 0.5 = 0.04.
    if (hover > 0) {
        QColor tint = title;
        tint.setAlphaF(float(hoverTint * hover));
        painter.fillPath(shape, tint);
    }
    painter.setClipping(false);
    if (dark) {
        // The 1-point stroke lies inside the edge, on the outermost pixels.
        QPainterPath outline;
        // The radius shrinks with the inset, 4 - 0.5 = 3.5, so the curve stays parallel to the
        // fill's edge.
        outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5,
                               cornerRadius - 0.5);
        painter.setPen(QPen(borderColor(), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(outline);
    }
}

void GoogleSignInButton::changeEvent(QEvent *event)
{
    // Enabling under a resting pointer shows the tint and disabling drops it at once: the
    // hover tracker follows the enabled state.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    // The base class must see each change event: it repaints the button when the enabled state
    // changes.
    QAbstractButton::changeEvent(event);
}

} // namespace quorlin::ui::design
