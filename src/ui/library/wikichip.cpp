/*
 * Lays out a symbol and a one-line title in a row whose margins leave room for the rounded fill
 * painted behind them.
 */
#include "ui/library/wikichip.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/painted/paintshapes.h"
#include "ui/design/painted/symbolview.h"

#include <QHBoxLayout>
#include <QPainter>

namespace quorlin::ui::library {

using design::AppTheme;

WikiChip::WikiChip(const QString &title)
{
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(6, 2, 6, 2);
    line->setSpacing(3);
    line->addWidget(new design::SymbolView(QStringLiteral("books.vertical"), 10, AppTheme::textSecondary));
    // The layout set on this widget makes the chip the label's parent, so the public pointer is
    // valid only while the chip lives.
    label = new design::PaddedLabel(title, design::PaddedLabel::oneLine(11, QFont::Normal, AppTheme::textSecondary));
    line->addWidget(label);
}

void WikiChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    design::fillRoundedRect(painter, QRectF(rect()), 5, AppTheme::chipFill.current());
}

} // namespace quorlin::ui::library
