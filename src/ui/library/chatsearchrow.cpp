/*
 * Builds and paints the list row that offers to take the applied search into a chat. The
 * constructor fixes the text for one search and lays it out between two symbols; paintEvent draws
 * the plate beneath them, blending in the hover value of the base row.
 */
#include "ui/library/chatsearchrow.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/painted/symbolview.h"
#include "ui/library/librarytexts.h"
#include "ui/library/listrowpaint.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quorlin::ui::library {

using design::AppTheme;
using design::PaddedLabel;
using design::SymbolView;

ChatSearchRow::ChatSearchRow(const QString &appliedSearch, QWidget *parent)
    : ListButtonRow(parent)
{
    auto *outer = new QVBoxLayout(this);
    // The 6 at the bottom is the gap to the next row. paintEvent leaves the same 6 unpainted, so
    // change both together.
    outer->setContentsMargins(0, 0, 0, 6);
    auto *line = new QHBoxLayout;
    line->setContentsMargins(14, 10, 14, 10);
    line->setSpacing(8);
    line->addWidget(new SymbolView(QStringLiteral("bubble.left"), 12, AppTheme::textSecondary));
    m_label = new PaddedLabel(chatRowText(appliedSearch),
                              PaddedLabel::oneLine(12.5, QFont::Normal, AppTheme::textPrimary));
    line->addWidget(m_label, 1);
    line->addWidget(new SymbolView(QStringLiteral("arrow.right"), 10, AppTheme::textTertiary));
    outer->addLayout(line);
    // Taken from the label, so the spoken and the visible text cannot differ.
    setAccessibleName(m_label->text());
}

void ChatSearchRow::paintEvent(QPaintEvent *)
{
    paintRounded(this, QRectF(rect()).adjusted(0, 0, 0, -6), 10,
                 withHover(AppTheme::raisedSurface.current(), hoverValue()),
                 AppTheme::hairline.current());
}

} // namespace quorlin::ui::library
