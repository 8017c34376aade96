#include "workspace/memosortorder.h"

#include "platform/enumnames.h"
#include "platform/naturalorder.h"

#include <algorithm>

namespace quorlin::workspace {

using storage::PackedSource;
using storage::Source;

namespace {

constexpr platform::EnumName<SortOrder> sortNames[] = {
    {SortOrder::captured, QLatin1String("captured")},
    {SortOrder::modified, QLatin1String("modified")},
    {SortOrder::oldest, QLatin1String("oldest")},
    {SortOrder::title, QLatin1String("title")},
};

const QDateTime &sortCapturedAt(const Source &memo)
{
    return memo.capturedAt;
}

const QDateTime &sortCapturedAt(const PackedSource &memo)
{
    return memo.capturedAt();
}

QDateTime modifiedAt(const Source &memo)
{
    return memo.markdownUpdatedAt ? *memo.markdownUpdatedAt : memo.capturedAt;
}

QDateTime modifiedAt(const PackedSource &memo)
{
    return memo.markdownUpdatedAt() ? *memo.markdownUpdatedAt() : memo.capturedAt();
}

} // namespace

const QList<SortOrder> &allSortOrders()
{
    static const QList<SortOrder> orders{SortOrder::captured, SortOrder::modified,
                                         SortOrder::oldest, SortOrder::title};
    return orders;
}

QString sortOrderName(SortOrder order)
{
    return platform::enumName(sortNames, order);
}

QString sortOrderLabel(SortOrder order)
{
    switch (order) {
    case SortOrder::captured:
        return QStringLiteral("최근 저장순");
    case SortOrder::modified:
        return QStringLiteral("최근 수정순");
    case SortOrder::oldest:
        return QStringLiteral("오래된 순");
    case SortOrder::title:
        return QStringLiteral("제목순");
    }
    return QString();
}

SortOrder sortOrderFromName(const QString &name)
{
    return platform::enumFromName(sortNames, name).value_or(SortOrder::captured);
}

namespace {

const Source &sortItemMemo(const Source &memo)
{
    return memo;
}

const Source &sortItemMemo(const Source *memo)
{
    return *memo;
}

const PackedSource &sortItemMemo(const PackedSource *memo)
{
    return *memo;
}

// A stable sort, skipped when nothing would move: the lists come mostly in their order already
// (the library's rows newest capture first), and a check costs n comparisons, a sort n log n.
template <typename Item, typename Less>
void sortUnlessSorted(QList<Item> &memos, Less less)
{
    if (!std::is_sorted(memos.cbegin(), memos.cend(), less))
        std::stable_sort(memos.begin(), memos.end(), less);
}

// Sorts values or pointers of memos alike.
template <typename Item>
void sortMemoItems(QList<Item> &memos, SortOrder order)
{
    switch (order) {
    case SortOrder::captured:
        sortUnlessSorted(memos, [](const Item &a, const Item &b) {
            return sortCapturedAt(sortItemMemo(a)) > sortCapturedAt(sortItemMemo(b));
        });
        return;
    case SortOrder::modified:
        sortUnlessSorted(memos, [](const Item &a, const Item &b) {
            return modifiedAt(sortItemMemo(a)) > modifiedAt(sortItemMemo(b));
        });
        return;
    case SortOrder::oldest:
        sortUnlessSorted(memos, [](const Item &a, const Item &b) {
            return sortCapturedAt(sortItemMemo(a)) < sortCapturedAt(sortItemMemo(b));
        });
        return;
    case SortOrder::title: {
        // Titles are computed once: displayTitle is not free and the sort compares n log n times.
        QList<QPair<QString, Item>> keyed;
        keyed.reserve(memos.size());
        for (const Item &memo : memos)
            keyed.append({sortItemMemo(memo).displayTitle(), memo});
        const platform::NaturalOrder natural;
        std::stable_sort(keyed.begin(), keyed.end(), [&](const auto &a, const auto &b) {
            return natural(a.first, b.first);
        });
        for (qsizetype i = 0; i < keyed.size(); ++i)
            memos[i] = keyed[i].second;
        return;
    }
    }
}

} // namespace

void sortMemos(QList<Source> &memos, SortOrder order)
{
    sortMemoItems(memos, order);
}

void sortMemos(QList<const Source *> &memos, SortOrder order)
{
    sortMemoItems(memos, order);
}

void sortMemos(QList<const PackedSource *> &memos, SortOrder order)
{
    sortMemoItems(memos, order);
}

} // namespace quorlin::workspace
