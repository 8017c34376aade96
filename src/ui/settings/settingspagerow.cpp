/*
 * Draws one row of a list: a symbol, then a title that ends in an ellipsis when it does not fit.
 * QAbstractButton supplies the clicks and holds the title as its text, which sizeHint measures and
 * paintEvent draws. The owner sets the selected flag; a click alone does not change it.
 */
#include "ui/settings/settingspagerow.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/behaviour/quorlinhoverhighlight.h"
#include "ui/design/painted/symbolicons.h"
#include "ui/design/theme/themedwidgets.h"

#include <QPainter>
#include <QPainterPath>

namespace quorlin::ui::settings {

using design::AppTheme;

namespace {
constexpr int inset = 10;
constexpr int symbolBox = 18;
constexpr int gap = 8;

QFont titleFont() { return design::designFont(13.5, AppTheme::emphasisWeight); }
} // namespace

SettingsPageRow::SettingsPageRow(const QString &symbol, qreal symbolSize, const QString &title,
                                 QWidget *parent)
    : QAbstractButton(parent), m_symbol(symbol), m_symbolSize(symbolSize)
{
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    // The highlight turns transparent on a selected row, which paintEvent already fills itself;
    // m_selected is read on each call, so the colour follows later setSelected calls.
    new design::QuorlinHoverHighlight(this, 8, [this] {
        return m_selected ? QColor(Qt::transparent) : AppTheme::selectedFill.current();
    });
    design::followTheme(this);
}

void SettingsPageRow::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

QSize SettingsPageRow::sizeHint() const
{
    // Uses the same font and insets as paintEvent: a title 60 wide asks for 10 + 18 + 8 + 60 + 10
    // = 106, and the text rectangle there gets its 60 back, so nothing is elided.
    const int textWidth = QFontMetrics(titleFont()).horizontalAdvance(text());
    return {inset + symbolBox + gap + textWidth + inset, rowHeight};
}

QSize SettingsPageRow::minimumSizeHint() const { return {inset * 2 + symbolBox, rowHeight}; }

void SettingsPageRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_selected) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(path, AppTheme::rowHoverFill.current());
    }
    const QColor color = m_selected ? AppTheme::accent().toColor() : AppTheme::textSecondary.current();
    const QRectF symbolRect(inset, 0, symbolBox, height());
    design::SymbolIcons::paint(painter, symbolRect, m_symbolSize, m_symbol, color);
    painter.setFont(titleFont());
    painter.setPen(color);
    const QRect textRect(inset + symbolBox + gap, 0, width() - (inset + symbolBox + gap) - inset, height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
}

} // namespace quorlin::ui::settings
