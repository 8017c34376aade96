/*
 * Lays out one revision as a horizontal strip: the marker, a text column that takes the spare
 * width, and an ellipsis button if a menu was passed in. Everything is built once in the
 * constructor from the entry, so a changed revision needs a new row. The button and the right
 * click pop up the same m_menu, which the row is handed and does not delete itself, so the caller
 * must keep it alive as long as the row.
 */
#include "ui/design/revision/revisionhistoryrow.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/labels/datelabels.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/controls/quorliniconbutton.h"
#include "ui/design/revision/revisiontimeline.h"
#include "ui/design/revision/revisiontimelinemarker.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

namespace quorlin::ui::design {

RevisionHistoryRow::RevisionHistoryRow(const RevisionTimeline::Entry &entry, bool hasNext, QMenu *menu)
    : m_menu(menu)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new RevisionTimelineMarker(entry.isCurrent, hasNext));
    auto *text = new QVBoxLayout;
    // The gap between rows is this bottom margin, inside the row, so the marker's line can run
    // through it to the next dot.
    text->setContentsMargins(0, 0, 0, 16);
    text->setSpacing(2);
    auto *versionRow = new QHBoxLayout;
    versionRow->setSpacing(6);
    const ThemeColor accent = AppTheme::accent();
    PaddedLabel::Look versionLook =
        PaddedLabel::oneLine(13.5, AppTheme::titleWeight,
                             entry.isCurrent ? AdaptiveColor{accent, accent} : AppTheme::textPrimary);
    versionLook.monospacedDigits = true;
    versionRow->addWidget(new PaddedLabel(QStringLiteral("v") + QString::number(entry.version), versionLook));
    if (entry.isCurrent)
        versionRow->addWidget(new PaddedLabel(QStringLiteral("현재"),
                                              PaddedLabel::oneLine(11, QFont::Normal, AdaptiveColor{accent, accent})));
    versionRow->addStretch(1);
    text->addLayout(versionRow);
    QString caption = entry.label;
    // A dateless entry shows its label alone, without the separator.
    if (entry.date)
        caption += QStringLiteral(" · ") + fullDateTimeLabel(*entry.date);
    text->addWidget(new PaddedLabel(caption, PaddedLabel::oneLine(11.5, QFont::Normal, AppTheme::textTertiary)));
    row->addLayout(text, 1);
    row->addSpacing(10);
    if (menu) {
        auto *button = new QuorlinIconButton(QStringLiteral("ellipsis"), QStringLiteral("버전 더 보기"),
                                                     IconButtonSize::small,
                                                     IconButtonTint::secondary, false,
                                                     QStringLiteral("이 버전으로 되돌리거나 삭제해요"));
        // (0, height) is the button's lower left corner, so the menu opens directly beneath it.
        // popup() returns at once, so no nested event loop runs inside this handler.
        connect(button, &QAbstractButton::clicked, this,
                [this, button] { m_menu->popup(button->mapToGlobal(QPoint(0, button->height()))); });
        row->addWidget(button, 0, Qt::AlignTop);
    }
}

void RevisionHistoryRow::contextMenuEvent(QContextMenuEvent *event)
{
    if (m_menu)
        m_menu->popup(event->globalPos());
}

} // namespace quorlin::ui::design
