#pragma once

#include <QHash>
#include <QList>
#include <QMargins>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class QLayout;
class QVBoxLayout;

namespace quorlin::ui::sidebar {

// A column of rows, headers and notes that its view describes anew after every change, each item
// by a key and what it shows: an item whose key and shown value stay keeps its widget, a new
// one is built, a gone one dropped, one that shows something else rebuilt; then the widgets are
// placed in the order given, a stretch below. Dropped widgets are hidden and deleted later, since
// the change may come from one of their own buttons, menus or drops.
//
// GUI thread only. The column must be the layout of the owner given to the builders.
class SidebarKeyedColumn {
public:
    struct Item {
        QString key;
        QVariant shows; // compared with ==; another value rebuilds the item
        std::function<QWidget *()> build;
        // The item sits in a row of its own with these margins.
        std::optional<QMargins> inset;
    };

    explicit SidebarKeyedColumn(QVBoxLayout *column);
    ~SidebarKeyedColumn();

    // Shows items, top to bottom; returns how many widgets were built.
    int show(const QList<Item> &items);
    // The widget shown for key; null when none.
    QWidget *widget(const QString &key) const;

private:
    struct Placed {
        QVariant shows;
        QPointer<QWidget> widget;
        QLayout *inset = nullptr;
    };
    static void drop(Placed &placed);

    QVBoxLayout *m_column;
    QHash<QString, Placed> m_placed;
};

} // namespace quorlin::ui::sidebar
