/*
 * Draws a sidebar row holding one line of text, with the symbol and title painted by the helper
 * its base row provides. The setters store the new value and ask for a repaint.
 */
#include "ui/sidebar/sidebartextrow.h"

#include "capture/notedrag.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/behaviour/quorlinhoverhighlight.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/painted/symbolicons.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quorlin::ui::sidebar {

using design::AppTheme;

SidebarTextRow::SidebarTextRow(const QString &symbol, const QString &text, Qt::TextElideMode elide,
                               QWidget *parent)
    : SidebarRow(parent), m_symbol(symbol), m_text(text), m_elide(elide),
      m_color(AppTheme::textSecondary)
{
    setAccessibleName(text);
}

void SidebarTextRow::setText(const QString &text)
{
    m_text = text;
    // The accessible name is kept equal to the text, so screen readers follow a changed label.
    setAccessibleName(text);
    update();
}

void SidebarTextRow::setColor(design::AdaptiveColor color)
{
    m_color = color;
    update();
}

void SidebarTextRow::paintEvent(QPaintEvent *event)
{
    // The base row paints first and finishes before a painter is opened here, so the text lands on
    // top of it.
    SidebarRow::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(design::designFont(13));
    // Both insets come off the width because the rectangle already starts at the leading one.
    paintSymbolAndTitle(painter, QRectF(leadingInset(), 0, width() - trailingInset - leadingInset(), height()),
                        m_symbol, m_text, m_color.current(), m_elide);
}

} // namespace quorlin::ui::sidebar
