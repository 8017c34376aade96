#include "ui/wiki/destinationpickerbutton.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/behaviour/quorlinhoverhighlight.h"
#include "ui/design/painted/symbolicons.h"
#include "ui/design/labels/textmetrics.h"
#include "ui/design/theme/themedwidgets.h"
#include "ui/wiki/wikidestinationpicker.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quorlin::ui::wiki {

using design::AppTheme;

namespace {
constexpr qreal buttonSymbolSide = 10;
} // namespace

DestinationPickerButton::DestinationPickerButton(const QString &title, const QString &systemImage,
                                                 Style style, quorlin::wiki::DestinationPickerOffer offer,
                                                 QWidget *parent)
    : QAbstractButton(parent), m_systemImage(systemImage), m_style(style), m_offer(std::move(offer))
{
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (m_style == Style::quiet) {
        m_highlight = new design::QuorlinHoverHighlight(this, 6, [] { return AppTheme::hoverFill.current(); });
    }
    connect(this, &QAbstractButton::clicked, this, &DestinationPickerButton::open);
    design::followTheme(this);
}

WikiDestinationPicker *DestinationPickerButton::openPicker() const
{
    return m_popup && m_popup->isVisible() ? m_popup->findChild<WikiDestinationPicker *>() : nullptr;
}

void DestinationPickerButton::open()
{
    if (isOpen())
        return;
    // A new picker each time, so its search starts empty; the popup deletes itself on closing.
    auto *popup = new QWidget(this, Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    auto *column = new QVBoxLayout(popup);
    column->setContentsMargins(0, 0, 0, 0);
    auto *picker = new WikiDestinationPicker({m_offer, std::nullopt, {}, QSize(300, 340)});
    column->addWidget(picker);
    connect(picker, &WikiDestinationPicker::picked, this,
            [this, popup = QPointer<QWidget>(popup)](const quorlin::wiki::DestinationChoice &choice) {
                if (popup)
                    popup->close();
                Q_EMIT picked(choice);
            });
    popup->adjustSize();
    QPoint at = mapToGlobal(QPoint(width() / 2 - popup->width() / 2, height() + 4));
    if (const QScreen *screen = this->screen()) {
        const QRect available = screen->availableGeometry();
        at.setX(std::clamp(at.x(), available.left(), std::max(available.left(), available.right() - popup->width())));
        if (at.y() + popup->height() > available.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - popup->height() - 4);
    }
    popup->move(at);
    m_popup = popup;
    popup->show();
}

QFont DestinationPickerButton::labelFont() const
{
    return design::designFont(m_style == Style::outline ? 12.5 : 11.5, AppTheme::buttonWeight);
}

qreal DestinationPickerButton::symbolSpacing() const
{
    return m_style == Style::outline ? 4 : 3;
}

QSizeF DestinationPickerButton::padding() const
{
    return m_style == Style::outline ? QSizeF(10, 4) : QSizeF(6, 3);
}

QSize DestinationPickerButton::sizeHint() const
{
    const QSizeF label = design::textmetrics::naturalSize(labelFont(), text());
    qreal width = label.width() + 2 * padding().width();
    if (!m_systemImage.isEmpty())
        width += buttonSymbolSide + symbolSpacing();
    const qreal height = std::max(label.height(), buttonSymbolSide) + 2 * padding().height();
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

void DestinationPickerButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_style == Style::outline) {
        QPainterPath capsule;
        capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
        painter.fillPath(capsule, AppTheme::surface.current());
        painter.setPen(QPen(AppTheme::border.current(), 1));
        painter.drawPath(capsule);
    }
    const QColor color = m_style == Style::outline ? AppTheme::textPrimary.current()
                                                   : AppTheme::textSecondary.current();
    QRectF content = QRectF(rect()).adjusted(padding().width(), 0, -padding().width(), 0);
    if (!m_systemImage.isEmpty()) {
        design::SymbolIcons::paint(painter,
                                   QRectF(content.left(), (height() - buttonSymbolSide) / 2, buttonSymbolSide, buttonSymbolSide),
                                   buttonSymbolSide, m_systemImage, color);
        content.setLeft(content.left() + buttonSymbolSide + symbolSpacing());
    }
    painter.setFont(labelFont());
    painter.setPen(color);
    painter.drawText(content, Qt::AlignLeft | Qt::AlignVCenter, text());
}

} // namespace quorlin::ui::wiki
