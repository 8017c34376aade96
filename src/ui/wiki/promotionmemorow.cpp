/*
 * Builds a memo row whose handle and trailing controls show only under the pointer, and draws the
 * small chip that follows a drag. The hover tracker drives setHovering(), which switches both
 * parts and the background together. Press and move handling come from PromotionDragRow, whose
 * createDrag() calls the dragPreview() override here. The row changes no data: its remove button
 * only emits removeRequested, and the creator of the row acts on it.
 */
#include "ui/wiki/promotionmemorow.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/behaviour/hovertracker.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/painted/quorlinlabels.h"
#include "ui/design/painted/symbolicons.h"
#include "ui/design/painted/symbolview.h"
#include "ui/design/labels/textmetrics.h"
#include "ui/design/theme/themedwidgets.h"
#include "ui/wiki/promotionmemoremovebutton.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quorlin::ui::wiki {

using design::AppTheme;
using design::PaddedLabel;

namespace {

// Hidden but still taking its place in the layout.
void keepPlaceWhenHidden(QWidget *widget)
{
    // sizePolicy() returns a copy, so the flag counts only once the copy is set back. Without it,
    // the title would jump sideways whenever the handle appeared.
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
    widget->hide();
}

} // namespace

PromotionMemoRow::PromotionMemoRow(const quorlin::wiki::WikiRoutingSuggestion &suggestion, bool uncertain,
                                   const QString &dragPayload, QWidget *picker, QWidget *parent)
    : PromotionDragRow(dragPayload, parent), m_memoId(suggestion.source.id)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 3, 4, 3);
    row->setSpacing(8);
    m_handle = new design::SymbolView(QStringLiteral("line.3.horizontal"), 10, AppTheme::textTertiary);
    keepPlaceWhenHidden(m_handle);
    row->addWidget(m_handle);
    row->addWidget(new design::QuorlinSourceIcon(suggestion.source.type, 22));
    m_title = new PaddedLabel(suggestion.source.displayTitle(),
                              PaddedLabel::oneLine(12.5, QFont::Normal, AppTheme::textPrimary));
    m_title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    row->addWidget(m_title, 0);
    if (uncertain) {
        const design::AdaptiveColor warning{AppTheme::warning, AppTheme::warning};
        m_badge = new PaddedLabel(uncertainText, PaddedLabel::oneLine(10, QFont::Normal, warning));
        m_badge->setToolTip(uncertainHelp);
        // The badge keeps its full width, so a long title has to give way instead.
        m_badge->setMinimumWidth(m_badge->sizeHint().width());
        row->addWidget(m_badge);
    }
    row->addStretch(1);

    m_trailing = new QWidget;
    auto *controls = new QHBoxLayout(m_trailing);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(2);
    // The picker may be null, which leaves the remove button alone. Adding it to this layout makes
    // m_trailing its parent, and so its owner.
    if (picker)
        controls->addWidget(picker);
    m_remove = new PromotionMemoRemoveButton;
    connect(m_remove, &QAbstractButton::clicked, this, &PromotionMemoRow::removeRequested);
    controls->addWidget(m_remove);
    // Hiding the container covers the picker and the remove button in one step.
    keepPlaceWhenHidden(m_trailing);
    row->addWidget(m_trailing);
    auto *hover = new design::HoverTracker(this, {.fade = design::HoverTracker::Fade::none});
    connect(hover, &design::HoverTracker::insideChanged, this, &PromotionMemoRow::setHovering);
    design::followTheme(this);
}

void PromotionMemoRow::setHovering(bool hovering)
{
    // Only a real change switches the widgets and repaints.
    if (m_hovering == hovering)
        return;
    m_hovering = hovering;
    m_handle->setVisible(hovering);
    m_trailing->setVisible(hovering);
    update();
}

void PromotionMemoRow::paintEvent(QPaintEvent *)
{
    if (!m_hovering)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(shape, AppTheme::hoverFill.current());
}

QPixmap PromotionMemoRow::dragPreview() const
{
    const QFont font = design::designFont(12.5);
    const QString title = m_title->text();
    const QSizeF text = design::textmetrics::naturalSize(font, title);
    const qreal symbol = 12;
    const qreal padding = 6;
    // Sizes are rounded up so that fractions are not cut. A text of 80.3 × 15.2 gives 12 + 12 + 4
    // + 80.3 = 108.3, so 109 wide, and 12 + 15.2 = 27.2, so 28 high.
    const QSize size(int(std::ceil(2 * padding + symbol + 4 + text.width())),
                     int(std::ceil(2 * padding + std::max(symbol, text.height()))));
    const qreal ratio = devicePixelRatioF();
    // The pixmap is allocated in device pixels: 109 × 28 at ratio 2 becomes 218 × 56. Setting the
    // ratio before the painter opens lets the drawing below stay in logical units.
    QPixmap preview(size * ratio);
    preview.setDevicePixelRatio(ratio);
    // A new pixmap's content is undefined, and the corners outside the rounded path would show it.
    preview.fill(Qt::transparent);
    QPainter painter(&preview);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 6, 6);
    painter.fillPath(shape, AppTheme::raisedSurface.current());
    const QColor color = AppTheme::textPrimary.current();
    design::SymbolIcons::paint(painter, QRectF(padding, (size.height() - symbol) / 2, symbol, symbol), symbol,
                               QStringLiteral("doc.text"), color);
    painter.setFont(font);
    painter.setPen(color);
    // The text starts at 6 + 12 + 4 = 22. The extra unit of width is slack for rounding, as
    // drawText() clips to its rectangle.
    painter.drawText(QRectF(padding + symbol + 4, 0, text.width() + 1, size.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, title);
    return preview;
}

} // namespace quorlin::ui::wiki
