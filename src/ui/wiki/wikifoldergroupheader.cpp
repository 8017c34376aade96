/*
 * Fills the header with a rounded soft accent while tinted, else paints nothing; the tint is fixed
 * at construction, so changing it takes a new header.
 */
#include "ui/wiki/wikifoldergroupheader.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/painted/paintshapes.h"

#include <QPainter>

namespace quorlin::ui::wiki {

void WikiFolderGroupHeader::paintEvent(QPaintEvent *)
{
    if (!m_tinted)
        return;
    QPainter painter(this);
    design::fillRoundedRect(painter, QRectF(rect()), 8, design::AppTheme::accentSoftFill().current());
}

} // namespace quorlin::ui::wiki
