#include "ui/wiki/wikicolumnplacement.h"

#include <QBoxLayout>
#include <QWidget>

namespace quorlin::ui::wiki {

namespace {

// Whether column already holds items in that order (and the stretch as asked), so a refresh
// that changed nothing in it leaves its layout alone.
bool wikiColumnHolds(QBoxLayout *column, const QList<WikiColumnItem> &items, bool stretchLast)
{
    if (column->count() != items.size() + (stretchLast ? 1 : 0))
        return false;
    for (qsizetype i = 0; i < items.size(); ++i) {
        QLayoutItem *held = column->itemAt(int(i));
        const bool same = std::holds_alternative<QWidget *>(items[i])
                              ? held->widget() == std::get<QWidget *>(items[i])
                              : held->layout() == std::get<QLayout *>(items[i]);
        if (!same)
            return false;
    }
    return !stretchLast || column->itemAt(int(items.size()))->spacerItem() != nullptr;
}

} // namespace

void placeInWikiColumn(QBoxLayout *column, const QList<WikiColumnItem> &items, bool stretchLast)
{
    if (wikiColumnHolds(column, items, stretchLast))
        return;
    // A nested layout is its own item and is placed again; a widget's item is only a wrapper.
    while (QLayoutItem *item = column->takeAt(0))
        if (!item->layout())
            delete item;
    QWidget *owner = column->parentWidget();
    for (const WikiColumnItem &item : items) {
        if (QWidget *const *widget = std::get_if<QWidget *>(&item)) {
            column->addWidget(*widget);
            // A layout shows a widget it adopts only on the next turn of the event loop.
            if (owner && owner->isVisible() && (*widget)->isHidden()
                && !(*widget)->testAttribute(Qt::WA_WState_ExplicitShowHide))
                (*widget)->show();
        } else {
            column->addLayout(std::get<QLayout *>(item));
        }
    }
    if (stretchLast)
        column->addStretch(1);
}

void retireWikiWidget(QWidget *widget)
{
    if (!widget)
        return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

} // namespace quorlin::ui::wiki
