/*
 * Merges two ranked id lists into one value per id, and turns such a value map into an ordered,
 * optionally shortened list.
 */
#include "search/rankfusion.h"

#include "search/queryterms.h"

#include <algorithm>

namespace quorlin::search {

QHash<QString, double> reciprocalRankFusion(const QStringList &first, const QStringList &second,
                                            double k)
{
    QHash<QString, double> fused;
    // With k = 60, an id placed first in one list and third in the other gets 1/61 + 1/63, about
    // 0.0323; one placed second in a single list gets 1/62, about 0.0161.
    for (const QStringList *list : {&first, &second})
        for (qsizetype i = 0; i < list->size(); ++i)
            fused[list->at(i)] += 1.0 / (k + static_cast<double>(i + 1));
    return fused;
}

template <typename Value>
QList<QPair<QString, Value>> rankedEntries(const QHash<QString, Value> &values, qsizetype limit)
{
    QList<QPair<QString, Value>> entries;
    entries.reserve(values.size());
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        entries.append({it.key(), it.value()});
    const auto before = [](const QPair<QString, Value> &a, const QPair<QString, Value> &b) {
        if (a.second != b.second)
            return a.second > b.second;
        // Hash iteration order is arbitrary; the ids are distinct, so this tie-break makes the
        // result repeatable.
        return codePointLess(a.first, b.first);
    };
    const qsizetype count = limit < 0 ? entries.size() : std::min(limit, entries.size());
    std::partial_sort(entries.begin(), entries.begin() + count, entries.end(), before);
    entries.resize(count);
    return entries;
}

// The template's body is visible only here, so another value type needs its own line to link.
template QList<QPair<QString, double>> rankedEntries(const QHash<QString, double> &, qsizetype);
template QList<QPair<QString, float>> rankedEntries(const QHash<QString, float> &, qsizetype);

} // namespace quorlin::search
