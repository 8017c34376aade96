/*
 * Builds a clickable strip that sums up how many wikis need attention and why, with an action text
 * and icon that depend on whether it is active. Everything is fixed at construction, so another
 * count or state needs a new banner. Child widgets show the content, while the button paints only
 * the fill behind them.
 */
#include "ui/wiki/wikiattentionbanner.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/painted/symbolview.h"
#include "ui/design/theme/themedwidgets.h"
#include "wiki/wikilistsections.h"

#include <QHBoxLayout>
#include <QPainter>

namespace quorlin::ui::wiki {

using design::AdaptiveColor;
using design::AppTheme;
using design::PaddedLabel;

WikiAttentionBanner::WikiAttentionBanner(qsizetype attentionCount, const QStringList &reasons,
                                         bool isActive, QWidget *parent)
    : QAbstractButton(parent), m_active(isActive)
{
    setCursor(Qt::PointingHandCursor);
    const AdaptiveColor warning{AppTheme::warning, AppTheme::warning};
    const design::ThemeColor accent = AppTheme::accent();
    const AdaptiveColor accentColor{accent, accent};
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    row->addWidget(new design::SymbolView(QStringLiteral("exclamationmark.circle"), 12, warning));
    m_title = new PaddedLabel(quorlin::wiki::attentionBannerTitle(attentionCount),
                              PaddedLabel::oneLine(12.5, AppTheme::emphasisWeight, AppTheme::textPrimary));
    row->addWidget(m_title);
    m_reasons = new PaddedLabel(reasons.join(QStringLiteral(" · ")),
                                PaddedLabel::oneLine(12.5, QFont::Normal, AppTheme::textSecondary));
    // The reasons take the spare width, which pushes the action to the right end.
    row->addWidget(m_reasons, 1);
    m_action = new PaddedLabel(isActive ? showAllText : showText,
                               PaddedLabel::oneLine(12.5, AppTheme::buttonWeight, accentColor));
    row->addWidget(m_action);
    row->addWidget(new design::SymbolView(
        isActive ? QStringLiteral("xmark") : QStringLiteral("chevron.right"), 10, accentColor));
    // The button has no text of its own, so a screen reader gets the title as its name.
    setAccessibleName(m_title->text());
    // The children draw the content; clicks anywhere reach the button.
    for (QWidget *child : findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    design::followTheme(this);
}

// The content lives in the layout, so the size comes from there.
QSize WikiAttentionBanner::sizeHint() const
{
    return layout()->sizeHint();
}

void WikiAttentionBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor fill = AppTheme::warningFill.toColor();
    // Scales the theme colour's own alpha: a fill of 0.2 becomes 0.18 when active and 0.1
    // otherwise.
    fill.setAlphaF(fill.alphaF() * (m_active ? 0.9 : 0.5));
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
}

} // namespace quorlin::ui::wiki
