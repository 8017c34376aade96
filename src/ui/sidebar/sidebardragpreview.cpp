/*
 * Paints the proposed sidebar edge as a fading line. The layout's signal updates the remembered
 * width and the fade's target, and the fade's own signal repaints while its value moves.
 */
#include "ui/sidebar/sidebardragpreview.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/behaviour/fadeprogress.h"
#include "ui/sidebar/sidebarlayout.h"
#include "ui/sidebar/sidebarresizehandle.h"

#include <QPainter>

#include <cmath>

namespace quorlin::ui::sidebar {

using design::AppTheme;

SidebarDragPreview::SidebarDragPreview(SidebarLayout &layout, QWidget *parent)
    : QWidget(parent), m_layout(layout), m_fade(new design::FadeProgress(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_fade, &design::FadeProgress::changed, this, qOverload<>(&QWidget::update));
    connect(&layout, &SidebarLayout::previewWidthChanged, this, [this] {
        // Without a proposal the old width stays, as the line is still drawn while it fades.
        if (const auto width = m_layout.previewWidth())
            m_lastWidth = *width;
        m_fade->setOn(m_layout.previewWidth().has_value());
        update();
    });
}

void SidebarDragPreview::paintEvent(QPaintEvent *)
{
    if (m_fade->value() <= 0)
        return;
    QPainter painter(this);
    QColor accent = AppTheme::accent().toColor();
    accent.setAlphaF(float(0.45 * m_fade->value()));
    const qreal top = SidebarResizeHandle::topInset;
    // A width of 240 fills x from 239 to 241; the max keeps the height from going negative in a
    // low window.
    painter.fillRect(QRectF(m_lastWidth - 1, top, 2, std::max<qreal>(0, height() - top)), accent);
}

} // namespace quorlin::ui::sidebar
