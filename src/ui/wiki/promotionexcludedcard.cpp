/*
 * Builds one row per excluded suggestion, once, in the constructor; afterwards the card only
 * paints its dashed outline. A memo can leave by two paths: a choice in the row's picker calls the
 * model's moveMemo(), while dragging the row carries a text that a group card hands to the model.
 * Neither path changes the rows here, so different choices need a newly built card.
 */
#include "ui/wiki/promotionexcludedcard.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/painted/quorlinlabels.h"
#include "ui/design/theme/themedwidgets.h"
#include "ui/wiki/destinationpickerbutton.h"
#include "ui/wiki/promotiondragrow.h"
#include "ui/wiki/wikipromotionsheetmodel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quorlin::ui::wiki {

using design::AppTheme;
using design::PaddedLabel;
using quorlin::wiki::DestinationChoice;
using quorlin::wiki::PromotionChoices;

PromotionExcludedCard::PromotionExcludedCard(WikiPromotionSheetModel &model, QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    const PromotionChoices &choices = model.choices();
    const QList<quorlin::wiki::WikiRoutingSuggestion> excluded = choices.excludedSuggestions();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(2);
    // The heading counts the same list that the loop below walks, so the number and the rows
    // agree.
    auto *title = new PaddedLabel(heading(int(excluded.size())),
                                  PaddedLabel::oneLine(11, AppTheme::sectionWeight, AppTheme::textTertiary));
    column->addWidget(title);
    column->addSpacing(2); // 4 points under the heading, with the column's spacing
    for (const quorlin::wiki::WikiRoutingSuggestion &suggestion : excluded) {
        const QString memoId = suggestion.source.id;
        // The platform's default preview: the row itself.
        auto *row = new PromotionDragRow(PromotionChoices::promotionDragText(memoId, QString()));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 4, 0, 4);
        line->setSpacing(8);
        line->addWidget(new design::QuorlinSourceIcon(suggestion.source.type, 22));
        auto *name = new PaddedLabel(suggestion.source.displayTitle(),
                                     PaddedLabel::oneLine(12.5, QFont::Normal, AppTheme::textTertiary));
        name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        line->addWidget(name);
        line->addStretch(1);
        // The offer ends in nullopt where a group card's pickers pass their group's key, because
        // an excluded memo belongs to no group.
        auto *picker = new DestinationPickerButton(addTitle, {}, DestinationPickerButton::Style::quiet,
                                                   {choices.allWikis, choices.recommended(),
                                                    suggestion.representativeTopic, std::nullopt});
        // The id is captured by value, since the list it came from is local to this constructor.
        // The nullopt source matches the empty key in the row's drag text: both say that the memo
        // comes from no group.
        connect(picker, &DestinationPickerButton::picked, this, [&model, memoId](const DestinationChoice &choice) {
            model.moveMemo(memoId, std::nullopt, choice);
        });
        line->addWidget(picker);
        column->addWidget(row);
    }
    design::followTheme(this);
}

void PromotionExcludedCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(AppTheme::hairline.current(), 1);
    // Dash lengths count in pen widths: with a pen 1 wide, 4 units are drawn and 3 left open.
    pen.setDashPattern({4, 3});
    painter.setPen(pen);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 11, 11);
}

} // namespace quorlin::ui::wiki
