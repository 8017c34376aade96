/*
 * Paints a thin accent bar whose 1.5 corner radius is half its width, giving round ends; its owner
 * must both move it and show it.
 */
#include "ui/window/tabs/dropmarker.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/painted/paintshapes.h"

#include <QPainter>

namespace quorlin::ui::window {

DropMarker::DropMarker(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dropMarker"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(3, 24);
    hide();
}

void DropMarker::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    design::fillRoundedRect(painter, QRectF(rect()), 1.5, design::AppTheme::accent().toColor());
}

} // namespace quorlin::ui::window
