/*
 * Shows a symbol centred by the layout in a fixed 32 by 32 square, over the rounded fill that
 * paintEvent() draws beneath it.
 */
#include "ui/wiki/wikibookstile.h"

#include "ui/design/apptheme.h"
#include "ui/design/paintshapes.h"
#include "ui/design/symbolview.h"

#include <QHBoxLayout>
#include <QPainter>

namespace quorlin::ui::wiki {

using design::AppTheme;

WikiBooksTile::WikiBooksTile()
{
    setFixedSize(32, 32);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const design::ThemeColor accent = AppTheme::accent();
    layout->addWidget(new design::SymbolView(QStringLiteral("books.vertical"), 14,
                                             design::AdaptiveColor{accent, accent}),
                      0, Qt::AlignCenter);
}

void WikiBooksTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The colour is looked up at each paint rather than stored, so a repaint uses the current one.
    design::fillRoundedRect(painter, QRectF(rect()), 8, AppTheme::accentSoftFill().current());
}

} // namespace quorlin::ui::wiki
