#pragma once

#include "storage/packedsource.h"
#include "storage/source.h"

#include <QList>
#include <QString>

namespace quorlin::workspace {

// The order memos are listed in, shared by the memo library and the sidebar's memo tree and
// stored under "memoSortOrder" by its case name.
//
// Any thread (pure functions of values).
enum class SortOrder { captured, modified, oldest, title };

inline const QString memoSortOrderKey = QStringLiteral("memoSortOrder");

const QList<SortOrder> &allSortOrders();
QString sortOrderName(SortOrder order);
QString sortOrderLabel(SortOrder order);
// The order a stored "memoSortOrder" names; captured for anything else, absent included.
SortOrder sortOrderFromName(const QString &name);

// Sorts memos in place by order, stably: memos with equal keys keep their order. Titles compare
// as a file manager compares names (numbers by value, letter case ignored).
void sortMemos(QList<storage::Source> &memos, SortOrder order);
// The same for memos held elsewhere, by address: only the pointers move.
void sortMemos(QList<const storage::Source *> &memos, SortOrder order);
void sortMemos(QList<const storage::PackedSource *> &memos, SortOrder order);

} // namespace quorlin::workspace
