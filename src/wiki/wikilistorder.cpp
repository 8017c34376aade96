#include "wiki/wikilistorder.h"

#include "platform/naturalorder.h"
#include "platform/settings.h"

#include <algorithm>

namespace quorlin::wiki {

namespace {

const QString layoutKey = QStringLiteral("wikiLayout");
const QString sortKey = QStringLiteral("wikiSort");

} // namespace

QString rawValue(WikiLayout layout)
{
    switch (layout) {
    case WikiLayout::list:
        return QStringLiteral("list");
    case WikiLayout::map:
        return QStringLiteral("map");
    }
    return {};
}

QString rawValue(WikiSort sort)
{
    switch (sort) {
    case WikiSort::recent:
        return QStringLiteral("recent");
    case WikiSort::updated:
        return QStringLiteral("updated");
    case WikiSort::members:
        return QStringLiteral("members");
    case WikiSort::title:
        return QStringLiteral("title");
    }
    return {};
}

std::optional<WikiLayout> wikiLayoutFromRaw(const QString &raw)
{
    for (WikiLayout layout : allWikiLayouts()) {
        if (rawValue(layout) == raw)
            return layout;
    }
    return std::nullopt;
}

std::optional<WikiSort> wikiSortFromRaw(const QString &raw)
{
    for (WikiSort sort : allWikiSorts()) {
        if (rawValue(sort) == raw)
            return sort;
    }
    return std::nullopt;
}

QString label(WikiLayout layout)
{
    switch (layout) {
    case WikiLayout::list:
        return QStringLiteral("목록");
    case WikiLayout::map:
        return QStringLiteral("관계도");
    }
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
            if (a.memberCount != b.memberCount)
                return a.memberCount > b.memberCount;
            return a.createdAt > b.createdAt;
        });
        break;
    case WikiSort::title: {
        // NaturalOrder breaks collation ties by code point; identical titles stay in input order.
        const platform::NaturalOrder order;
        std::stable_sort(pages.begin(), pages.end(), [&order](const Wiki &a, const Wiki &b) {
            return order.compare(a.title, b.title) < 0;
        });
        break;
    }
    }
    return pages;
}

} // namespace quorlin::wiki
