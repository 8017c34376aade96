/*
 * Builds a clickable chip from a chat reference: the base class lays out the symbol and title, and
 * paintEvent() draws the outline behind them. The open state is fixed at construction, so showing
 * the other state takes a new chip.
 */
#include "ui/chat/bubblereferencechip.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/painted/symbolview.h"

#include <QPainter>
#include <QPen>

namespace quorlin::ui::chat {

using design::AppTheme;
using design::PaddedLabel;

namespace {
constexpr int bubbleReferenceChipMaximumWidth = 290;
}

BubbleReferenceChip::BubbleReferenceChip(const quorlin::chat::ChatReference &reference, bool open)
    : BubbleRowButton(QMargins(7, 5, 10, 5), 6), m_open(open)
{
    setObjectName(QStringLiteral("referenceChip"));
    const bool wiki = reference.kind == quorlin::chat::ChatReferenceKind::wiki;
    auto *symbol = new design::SymbolView(wiki ? QStringLiteral("books.vertical") : QStringLiteral("note.text"), 12,
                                          AppTheme::textSecondary);
    // The kind is otherwise told by the picture alone, so it gets a name for screen readers.
    symbol->setAccessibleName(wiki ? QStringLiteral("위키") : QStringLiteral("메모"));
    add(symbol);
    auto *title = new PaddedLabel(reference.title, PaddedLabel::oneLine(12.5, QFont::Normal, AppTheme::textPrimary));
    add(title);
    setToolTip(reference.title);
    setAccessibleName(reference.title);
    // Of the 290, margins (7 + 10) and spacing (6) take 23, leaving 267 for symbol and title; the
    // tooltip carries the whole title.
    setMaximumWidth(bubbleReferenceChipMaximumWidth);
    // Replaces the fixed width policy set by the base class, so that a narrow row can shrink the
    // chip.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void BubbleReferenceChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(m_open ? QBrush(AppTheme::accentSoftFill().current()) : QBrush(Qt::NoBrush));
    painter.setPen(QPen(m_open ? AppTheme::accentOutline().current() : AppTheme::border.current(), 1));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

} // namespace quorlin::ui::chat
