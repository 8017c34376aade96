#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QStringList>

namespace quorlin::search {

// The constant of the note search's fusion.
inline constexpr double rankFusionK = 60;

// Reciprocal-rank fusion of two ranked id lists: the element at 1-based position r of either
// list adds 1 / (k + r) to its id's value (an id twice in one list gets both terms). Pure.
QHash<QString, double> reciprocalRankFusion(const QStringList &first, const QStringList &second,
                                            double k);

// The entries ordered by value, highest first, equal values by id in code-point order; at most
// limit (all when limit is below 0). Pure.
template <typename Value>
QList<QPair<QString, Value>> rankedEntries(const QHash<QString, Value> &values, qsizetype limit);

} // namespace quorlin::search
