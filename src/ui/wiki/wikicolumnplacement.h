#pragma once

#include <QList>

#include <variant>

class QBoxLayout;
class QLayout;
class QWidget;

namespace quorlin::ui::wiki {

// A widget or a nested layout of a column.
using WikiColumnItem = std::variant<QWidget *, QLayout *>;

// Fills column with items in this order after taking out what it held: the widgets and layouts
// taken out stay with their owners (those not placed again are the caller's to retire), spacers
// go. A stretch follows when asked. Widgets placed while the column shows appear at once.
//
// Threads: GUI thread only.
void placeInWikiColumn(QBoxLayout *column, const QList<WikiColumnItem> &items, bool stretchLast);

// Takes a built part out of sight and deletes it later, so a click, drag or menu still on its
// stack finishes first. Null does nothing.
void retireWikiWidget(QWidget *widget);

} // namespace quorlin::ui::wiki
