#include "workspace/deletedroutes.h"

#include "storage/source.h"
#include "workspace/libraryitem.h"
#include "workspace/panetabs.h"
#include "workspace/tabgroup.h"
#include "workspace/tabtitle.h"

#include <QStringList>

#include <functional>
#include <optional>

namespace quorlin::workspace {
namespace {

std::optional<QStringList> idsIn(const QVariant &ids)
{
    if (ids.metaType() != QMetaType::fromType<QStringList>())
        return std::nullopt;
    QStringList list = ids.toStringList();
    if (list.isEmpty())
        return std::nullopt;
    return list;
}

// Moves every tab for which replacement gives a route, one group write per tab.
void rewrite(PaneTabs &pane, const std::function<std::optional<AppRoute>(const AppRoute &)> &replacement)
{
    const QList<AppTab> tabs = pane.group().tabs;
    for (const AppTab &tab : tabs) {
        const std::optional<AppRoute> route = replacement(tab.route);
        if (!route)
            continue;
        const QUuid id = tab.id;
        pane.changeGroup([&](TabGroup &group) {
            const qsizetype index = group.indexOf(id);
            if (index < 0)
                return;
            AppTab &moved = group.tabs[index];
            moved.resetRoute(*route);
            moved.title = tabTitle(*route);
        });
    }
}

} // namespace

AppRoute deletedSourceRoute(const storage::Source &memo)
{
    return AppRoute::memories(memo.folder ? LibraryItem::folder(*memo.folder) : LibraryItem::all());
}

const storage::Source *carriedMemo(const AppTab &tab, const QString &memoId)
{
    const auto copyIn = [&memoId](const AppRoute &route) -> const storage::Source * {
        const storage::Source *memo = route.sourceRecord();
        return memo && memo->id == memoId ? memo : nullptr;
    };
    if (const storage::Source *memo = copyIn(tab.route))
        return memo;
    for (auto it = tab.backStack.crbegin(); it != tab.backStack.crend(); ++it) {
        if (const storage::Source *memo = copyIn(*it))
            return memo;
    }
    return nullptr;
}

void rewriteDeletedSources(PaneTabs &pane, const QVariant &ids)
{
    const std::optional<QStringList> deleted = idsIn(ids);
    if (!deleted)
        return;
    rewrite(pane, [&](const AppRoute &route) -> std::optional<AppRoute> {
        const storage::Source *memo = route.sourceRecord();
        if (route.kind() != AppRoute::Kind::source || !memo || !deleted->contains(memo->id))
            return std::nullopt;
        return deletedSourceRoute(*memo);
    });
}

void rewriteDeletedConversations(PaneTabs &pane, const QVariant &ids)
{
    const std::optional<QStringList> deleted = idsIn(ids);
    if (!deleted)
        return;
    rewrite(pane, [&](const AppRoute &route) -> std::optional<AppRoute> {
        if (route.kind() != AppRoute::Kind::chat || !deleted->contains(route.text()))
            return std::nullopt;
        return AppRoute::home();
    });
}

} // namespace quorlin::workspace
