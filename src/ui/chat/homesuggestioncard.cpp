/*
 * Builds a clickable card from a suggestion and draws its frame by hand. QAbstractButton supplies
 * the click handling, the hover tracker supplies the state that paintEvent() turns into fill and
 * outline, and two stacked labels supply the text.
 */
#include "ui/chat/homesuggestioncard.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/behaviour/hovertracker.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/labels/spacedtext.h"

#include <QPainter>
#include <QPen>
#include <QVBoxLayout>

namespace quorlin::ui::chat {

using design::AppTheme;
using design::PaddedLabel;

SuggestionCard::SuggestionCard(const quorlin::chat::HomeSuggestion &suggestion, QWidget *parent)
    : QAbstractButton(parent), m_suggestion(suggestion),
      m_hover(new design::HoverTracker(this, {.fade = design::HoverTracker::Fade::none}))
{
    setObjectName(QStringLiteral("suggestionCard"));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(suggestion.prompt);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(13, 11, 13, 11);
    column->setSpacing(5);
    // The line height 19.375 is 1.55 times the font size 12.5. The colour is passed as a function,
    // so it can be looked up again after a theme change.
    auto *prompt = new design::SpacedText(suggestion.prompt, design::designFont(12.5, AppTheme::buttonWeight), 19.375,
                                          [] { return AppTheme::textPrimary.current(); });
    QSizePolicy promptPolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    promptPolicy.setHeightForWidth(true);
    prompt->setSizePolicy(promptPolicy);
    auto *hint = new PaddedLabel(suggestion.hint, PaddedLabel::oneLine(11, QFont::Normal, AppTheme::textTertiary));
    // The labels cover much of the card; letting the mouse pass through them makes a press on the
    // text a press on the button.
    for (QWidget *part : {static_cast<QWidget *>(prompt), static_cast<QWidget *>(hint)}) {
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(part);
    }
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The prompt wraps, so a narrower card needs more height; the card's own policy must say so
    // too.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

bool SuggestionCard::isHovered() const
{
    return m_hover->isOn();
}

void SuggestionCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the 1-wide pen inside the widget, so the border is not cut off
    // at the edges.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool hovered = m_hover->isOn();
    painter.setBrush(hovered ? QBrush(AppTheme::accentSoftFill().current()) : QBrush(Qt::NoBrush));
    painter.setPen(QPen(hovered ? AppTheme::accentOutline().current() : AppTheme::hairline.current(), 1));
    painter.drawRoundedRect(shape, 10, 10);
}

} // namespace quorlin::ui::chat
