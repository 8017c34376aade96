#include "ui/wiki/lintkindtile.h"

#include "ui/design/apptheme.h"
#include "ui/design/paintshapes.h"
#include "ui/design/symbolview.h"

#include <QHBoxLayout>
#include <QPainter>

namespace quorlin::ui::wiki {

using design::AppTheme;

LintKindTile::LintKindTile(const QString &symbol)
{
    setFixedSize(26, 26);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new design::SymbolView(symbol, 12,
                                             design::AdaptiveColor{AppTheme::warning, AppTheme::warning}),
                      0, Qt::AlignCenter);
}

void LintKindTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    design::fillRoundedRect(painter, QRectF(rect()), 7, AppTheme::warningFill.toColor());
}

} // namespace quorlin::ui::wiki
