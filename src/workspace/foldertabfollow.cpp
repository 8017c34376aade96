#include "workspace/foldertabfollow.h"

#include "platform/storedchanges.h"
#include "workspace/panetabs.h"
#include "workspace/tabtitle.h"

#include <optional>

namespace quorlin::workspace {

namespace {

// The folder path of a tab on one folder of the memo library; none for every other tab.
std::optional<QString> folderOf(const AppTab &tab)
{
    if (tab.route.kind() != AppRoute::Kind::memories)
        return std::nullopt;
    const LibraryItem *item = tab.route.libraryItem();
    if (!item || item->kind != LibraryItem::Kind::folder)
        return std::nullopt;
    return item->path;
}

// Shows route in the first tab with id, titled after it, as one write of pane.
void showIn(PaneTabs &pane, const QUuid &id, const AppRoute &route)
{
    pane.changeGroup([&](TabGroup &group) {
        const qsizetype index = group.indexOf(id);
        if (index < 0)
            return;
        group.tabs[index].route = route;
        group.tabs[index].title = tabTitle(route);
    });
}

} // namespace

FolderTabFollow::FolderTabFollow(PaneTabs &pane, std::function<QStringList()> folders, QObject *parent)
    : QObject(parent), m_pane(&pane), m_folders(std::move(folders))
{
    auto &changes = platform::StoredChanges::instance();
    connect(&changes, &platform::StoredChanges::noteFolderMoved, this, &FolderTabFollow::retarget);
    connect(&changes, &platform::StoredChanges::noteFoldersChanged, this, [this] {
        const QStringList folders = m_folders ? m_folders() : QStringList();
        dropVanished(QSet<QString>(folders.begin(), folders.end()));
    });
}

void FolderTabFollow::retarget(const QString &from, const QString &to)
{
    if (!m_pane)
        return;
    const QList<AppTab> snapshot = m_pane->group().tabs;
    for (const AppTab &tab : snapshot) {
        const std::optional<QString> path = folderOf(tab);
        if (!path || !(*path == from || path->startsWith(from + QLatin1Char('/'))))
            continue;
        const QString moved = to + path->mid(from.size());
        if (moved != *path)
            showIn(*m_pane, tab.id, AppRoute::memories(LibraryItem::folder(moved)));
    }
}

void FolderTabFollow::dropVanished(const QSet<QString> &existing)
{
    if (!m_pane)
        return;
    const QList<AppTab> snapshot = m_pane->group().tabs;
    for (const AppTab &tab : snapshot) {
        const std::optional<QString> path = folderOf(tab);
        if (path && !existing.contains(*path))
            showIn(*m_pane, tab.id, AppRoute::memories(LibraryItem::all()));
    }
}

} // namespace quorlin::workspace
