/*
 * Holds the choices of layout and sort order for the wiki list: their stored names, their labels,
 * their settings and the sorting itself. Storing turns a case into its raw name through a table,
 * and loading goes back through the same table, falling back to a default when the name is
 * unknown. Sorting is separate from the settings: the caller passes the order it wants and gets a
 * reordered copy.
 */
#include "wiki/wikilistorder.h"

#include "platform/enumnames.h"
#include "platform/naturalorder.h"
#include "platform/settings.h"

#include <algorithm>

namespace quorlin::wiki {

namespace {

const QString layoutKey = QStringLiteral("wikiLayout");
const QString sortKey = QStringLiteral("wikiSort");

// These texts are what the settings hold. Changing one makes a choice saved under the old text
// unreadable, so it falls back to the default.
const platform::EnumName<WikiLayout> layoutNames[]{
    {WikiLayout::list, QLatin1String("list")},
    {WikiLayout::map, QLatin1String("map")},
};

const platform::EnumName<WikiSort> sortNames[]{
    {WikiSort::recent, QLatin1String("recent")},
    {WikiSort::updated, QLatin1String("updated")},
    {WikiSort::members, QLatin1String("members")},
    {WikiSort::title, QLatin1String("title")},
};

} // namespace

QString rawValue(WikiLayout layout)
{
    return platform::enumName(layoutNames, layout);
}

QString rawValue(WikiSort sort)
{
    return platform::enumName(sortNames, sort);
}

std::optional<WikiLayout> wikiLayoutFromRaw(const QString &raw)
{
    return platform::enumFromName(layoutNames, raw);
}

std::optional<WikiSort> wikiSortFromRaw(const QString &raw)
{
    return platform::enumFromName(sortNames, raw);
}

QString label(WikiLayout layout)
{
    switch (layout) {
    case WikiLayout::list:
        return QStringLiteral("목록");
    case WikiLayout::map:
        return QStringLiteral("관계도");
    }
    // Reached only by a value outside the enum. The switch has no default branch, which lets a
    // compiler warn when a new case lacks a label.
    return {};
}

QString label(WikiSort sort)
{
    switch (sort) {
    case WikiSort::recent:
        return QStringLiteral("새로 생긴 순");
    case WikiSort::updated:
        return QStringLiteral("최근 갱신순");
    case WikiSort::members:
        return QStringLiteral("메모 많은 순");
    case WikiSort::title:
        return QStringLiteral("가나다순");
    }
    return {};
}

QList<WikiLayout> allWikiLayouts()
{
    return {WikiLayout::list, WikiLayout::map};
}

// A new order has to be added here as well as to sortNames, label and sortedWikis; nothing ties
// the four together.
QList<WikiSort> allWikiSorts()
{
    return {WikiSort::recent, WikiSort::updated, WikiSort::members, WikiSort::title};
}

WikiLayout storedWikiLayout()
{
    return wikiLayoutFromRaw(platform::Settings::value(layoutKey).toString())
        .value_or(WikiLayout::list);
}

WikiSort storedWikiSort()
{
    return wikiSortFromRaw(platform::Settings::value(sortKey).toString()).value_or(WikiSort::recent);
}

void storeWikiLayout(WikiLayout layout)
{
    platform::Settings::setValue(layoutKey, rawValue(layout));
}

void storeWikiSort(WikiSort sort)
{
    platform::Settings::setValue(sortKey, rawValue(sort));
}

// Takes the list by value, so sorting leaves the caller's list as it was. The comparisons are
// strict, as std::stable_sort requires: for equal keys neither page comes before the other.
QList<storage::Wiki> sortedWikis(QList<storage::Wiki> pages, WikiSort sort)
{
    using storage::Wiki;
    switch (sort) {
    case WikiSort::recent:
        std::stable_sort(pages.begin(), pages.end(),
                         [](const Wiki &a, const Wiki &b) { return a.createdAt > b.createdAt; });
        break;
    case WikiSort::updated:
        std::stable_sort(pages.begin(), pages.end(),
                         [](const Wiki &a, const Wiki &b) { return a.updatedAt > b.updatedAt; });
        break;
    case WikiSort::members:
        std::stable_sort(pages.begin(), pages.end(), [](const Wiki &a, const Wiki &b) {
            // Pages with 5, 2 and 5 members give both fives first, the newer createdAt leading,
            // and then the 2.
            if (a.memberCount != b.memberCount)
                return a.memberCount > b.memberCount;
            return a.createdAt > b.createdAt;
        });
        break;
    case WikiSort::title: {
        // NaturalOrder breaks collation ties by code point; identical titles stay in input order.
        const platform::NaturalOrder order;
        // One comparator object is built for the whole sort and captured by reference, instead of
        // one per comparison.
        std::stable_sort(pages.begin(), pages.end(), [&order](const Wiki &a, const Wiki &b) {
            return order.compare(a.title, b.title) < 0;
        });
        break;
    }
    }
    return pages;
}

} // namespace quorlin::wiki
