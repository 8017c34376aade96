/*
 * Matches a newly described item list against the widgets already standing in a box layout. show()
 * first empties the layout, then drops entries whose key is gone, and last walks the list,
 * building where needed and putting widgets back in order. A hash by item key carries the widgets
 * from one call to the next.
 */
#include "ui/sidebar/sidebarkeyedcolumn.h"

#include <QHBoxLayout>
#include <QSet>
#include <QVBoxLayout>

namespace quorlin::ui::sidebar {

SidebarKeyedColumn::SidebarKeyedColumn(QVBoxLayout *column) : m_column(column) {}

SidebarKeyedColumn::~SidebarKeyedColumn()
{
    // The widgets belong to the owner; the insets taken out of the column are ours.
    for (Placed &placed : m_placed)
        if (placed.inset && !placed.inset->parent())
            delete placed.inset;
}

void SidebarKeyedColumn::drop(Placed &placed)
{
    if (placed.widget) {
        placed.widget->hide();
        placed.widget->deleteLater();
    }
    // Deleting the inset frees the layout alone; the widget it held lives on until its deferred
    // deletion.
    delete placed.inset;
    placed.inset = nullptr;
}

int SidebarKeyedColumn::show(const QList<Item> &items)
{
    // Take everything out; what stays goes back in the new order.
    while (QLayoutItem *item = m_column->takeAt(0))
        if (!item->layout())
            delete item;

    QSet<QString> shown;
    for (const Item &item : items)
        shown.insert(item.key);
    for (auto placed = m_placed.begin(); placed != m_placed.end();) {
        if (shown.contains(placed.key())) {
            ++placed;
            continue;
        }
        drop(*placed);
        placed = m_placed.erase(placed);
    }

    int built = 0;
    for (const Item &item : items) {
        Placed &placed = m_placed[item.key];
        // A key just inserted has a null widget, as has one whose widget was destroyed elsewhere;
        // both get built.
        if (!placed.widget || placed.shows != item.shows) {
            drop(placed);
            placed.shows = item.shows;
            placed.widget = item.build();
            ++built;
            if (item.inset) {
                auto *inset = new QHBoxLayout;
                inset->setContentsMargins(*item.inset);
                inset->addWidget(placed.widget);
                placed.inset = inset;
            }
        }
        if (placed.inset)
            m_column->addLayout(placed.inset);
        else
            m_column->addWidget(placed.widget);
    }
    // The earlier stretch was taken out with the rest, so each call adds one.
    m_column->addStretch();
    return built;
}

QWidget *SidebarKeyedColumn::widget(const QString &key) const
{
    const auto placed = m_placed.constFind(key);
    return placed == m_placed.cend() ? nullptr : placed->widget.data();
}

} // namespace quorlin::ui::sidebar
