#include "ui/design/controls/searchclearbutton.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/painted/symbolicons.h"

#include <QPainter>

namespace quorlin::ui::design {

SearchClearButton::SearchClearButton(QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("검색어 지우기"));
    setFixedSize(int(side), int(side));
}

void SearchClearButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    SymbolIcons::paint(painter, QRectF(rect()), side, QStringLiteral("xmark.circle.fill"),
                       AppTheme::textTertiary.current());
}

} // namespace quorlin::ui::design
