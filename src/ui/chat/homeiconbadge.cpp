/*
 * Draws a fixed 38 by 38 badge: the layout centres the symbol as a child widget, and paintEvent()
 * fills the rounded accent tint, which Qt paints before the child that lies on top of it.
 */
#include "ui/chat/homeiconbadge.h"

#include "ui/design/apptheme.h"
#include "ui/design/paintshapes.h"
#include "ui/design/symbolview.h"

#include <QPainter>
#include <QVBoxLayout>

namespace quorlin::ui::chat {

using design::AppTheme;

HomeIconBadge::HomeIconBadge()
{
    setFixedSize(38, 38);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new design::SymbolView(QStringLiteral("sparkles"), 21, {AppTheme::accent(), AppTheme::accent()}), 0,
                      Qt::AlignCenter);
}

void HomeIconBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    design::fillRoundedRect(painter, QRectF(rect()), 11, AppTheme::accentSoftFill().current());
}

} // namespace quorlin::ui::chat
