#include "ui/sidebar/sidebarreadlistmodel.h"

#include <algorithm>

namespace quorlin::ui::sidebar {

QSet<qsizetype> rowsKeepingTheirPlace(const QList<int> &wantedPositions)
{
    // The longest increasing run of wanted positions, by patience: the last row of the best run
    // of each length, and each row's predecessor in its run.
    const qsizetype count = wantedPositions.size();
    QList<qsizetype> tails;
    QList<qsizetype> before(count, -1);
    for (qsizetype i = 0; i < count; ++i) {
        const auto at = std::lower_bound(tails.cbegin(), tails.cend(), wantedPositions[i],
                                         [&wantedPositions](qsizetype row, int value) {
                                             return wantedPositions[row] < value;
                                         });
        const qsizetype length = at - tails.cbegin();
        before[i] = length > 0 ? tails[length - 1] : -1;
        if (length == tails.size())
            tails.append(i);
        else
            tails[length] = i;
    }
    QSet<qsizetype> staying;
    for (qsizetype i = tails.isEmpty() ? -1 : tails.last(); i >= 0; i = before[i])
        staying.insert(i);
    return staying;
}

} // namespace quorlin::ui::sidebar
