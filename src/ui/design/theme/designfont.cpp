#include "ui/design/theme/designfont.h"

#include <QGuiApplication>
#include <QScreen>

namespace quorlin::ui::design {

QFont designFont(qreal points, QFont::Weight weight)
{
    // Qt's point is 1/72 inch at the screen's logical DPI; convert so `points` logical pixels
    // come out whatever the desktop's DPI setting.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    QFont font = QGuiApplication::font();
    font.setPointSizeF(points * 72.0 / dpi);
    font.setWeight(weight);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    return font;
}

} // namespace quorlin::ui::design
