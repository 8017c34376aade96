/*
 * Builds the row for one search hit and paints its rounded background. The constructor puts the
 * hit's texts into labels along a horizontal line, and paintEvent() draws the fill and outline
 * behind them, tinted by the hover value of the base row. Both leave the lowest six pixels free,
 * which shows as a gap under the row.
 */
#include "ui/library/wikimatchrow.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/painted/quorlinlabels.h"
#include "ui/design/painted/symbolview.h"
#include "ui/library/listrowpaint.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quorlin::ui::library {

using design::AdaptiveColor;
using design::AppTheme;
using design::PaddedLabel;
using design::SymbolView;

WikiMatchRow::WikiMatchRow(const search::WikiSearchResult &match, QWidget *parent)
    : ListButtonRow(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 6);
    auto *line = new QHBoxLayout;
    line->setContentsMargins(14, 12, 14, 12);
    line->setSpacing(10);
    const design::ThemeColor accent = AppTheme::accent();
    line->addWidget(new design::QuorlinBadge(QStringLiteral("위키"), AdaptiveColor{{0xFFFFFF, 1}, {0xFFFFFF, 1}},
                                             AdaptiveColor{accent, accent}, 10),
                  0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new PaddedLabel(match.wiki.title,
                              PaddedLabel::oneLine(13.5, AppTheme::emphasisWeight, AppTheme::textPrimary));
    texts->addWidget(m_title);
    // A missing summary and an empty one are treated alike: no label is added, so no blank second
    // line takes up height.
    const QString summary = match.wiki.summary.value_or(QString());
    if (!summary.isEmpty())
        texts->addWidget(new PaddedLabel(summary, PaddedLabel::oneLine(12.5, QFont::Normal, AppTheme::textSecondary)));
    // Stretch 1 gives the spare width to the texts, which pushes the count and the chevron to the
    // right edge.
    line->addLayout(texts, 1);
    line->addSpacing(8);
    m_count = new PaddedLabel(QStringLiteral("메모 %1개").arg(match.wiki.memberCount),
                              PaddedLabel::oneLine(11.5, QFont::Normal, AppTheme::textTertiary));
    line->addWidget(m_count);
    line->addWidget(new SymbolView(QStringLiteral("chevron.right"), 12, AppTheme::textSecondary));
    outer->addLayout(line);
    setAccessibleName(match.wiki.title);
}

void WikiMatchRow::paintEvent(QPaintEvent *)
{
    // The -6 matches the bottom margin of the outer layout; change both together, or the content
    // no longer sits centred on the fill.
    paintRounded(this, QRectF(rect()).adjusted(0, 0, 0, -6), 11,
                 withHover(AppTheme::accentSoftFill().current(), hoverValue()),
                 AppTheme::accentOutline().current());
}

} // namespace quorlin::ui::library
