/*
 * Builds the wiki list's menus as plain values and works out its folder groups, its delete
 * question and the pages a drop moves. The functions depend only on their arguments and change no
 * page: a menu entry carries an action and, where needed, a folder name for the caller to act on.
 * The row menu nests the move menu as children of its submenu entry. Page folders are read through
 * one helper, so an absent folder and an empty one count as the same place throughout.
 */
#include "wiki/wikilistmenus.h"

namespace quorlin::wiki {

namespace {

using A = WikiMenuAction;

WikiMenuItem item(A action, const QString &text, const QString &folder = {},
                  const QString &symbol = {})
{
    WikiMenuItem entry;
    entry.action = action;
    entry.text = text;
    entry.folder = folder;
    entry.symbol = symbol;
    return entry;
}

WikiMenuItem divider()
{
    // The member defaults already describe a separator: action starts as divider and the texts are
    // empty.
    return WikiMenuItem{};
}

// A page without a folder stores none or an empty text.
QString folderOf(const storage::Wiki &wiki)
{
    return wiki.folder.value_or(QString());
}

} // namespace

bool WikiMenuItem::operator==(const WikiMenuItem &) const = default;

QList<WikiMenuItem> folderMenuItems(const QString &folder)
{
    return {item(A::showOnlyFolder, QStringLiteral("이 폴더만 보기"), folder), divider(),
            item(A::renameFolder, QStringLiteral("이름 바꾸기"), folder), divider(),
            item(A::removeFolder, QStringLiteral("폴더 삭제"), folder)};
}

QList<WikiMenuItem> folderContextMenuItems(const std::optional<QString> &folder)
{
    // None and an empty name both mean the group without a folder, which can be neither renamed
    // nor removed.
    if (!folder || folder->isEmpty())
        return {};
    return {item(A::renameFolder, QStringLiteral("이름 바꾸기"), *folder), divider(),
            item(A::removeFolder, QStringLiteral("폴더 삭제"), *folder)};
}

QList<WikiMenuItem> moveMenuItems(const storage::Wiki &wiki, const QStringList &folders)
{
    QList<WikiMenuItem> items;
    const QString own = folderOf(wiki);
    if (!own.isEmpty()) {
        items.append(item(A::moveOutOfFolder, QStringLiteral("폴더 밖으로")));
        items.append(divider());
    }
    for (const QString &folder : folders) {
        WikiMenuItem entry = item(A::moveToFolder, folder, folder);
        // For a page in A with folders A and B the menu is "폴더 밖으로", divider, A (disabled), B,
        // divider, "새 폴더…". Without a folder, own is empty and the named folders stay enabled.
        entry.enabled = folder != own;
        items.append(entry);
    }
    if (!folders.isEmpty())
        items.append(divider());
    items.append(item(A::moveToNewFolder, QStringLiteral("새 폴더…")));
    return items;
}

QList<WikiMenuItem> rowMenuItems(const storage::Wiki &wiki, const QStringList &folders)
{
    WikiMenuItem move = item(A::submenu, QStringLiteral("폴더로 옮기기"), {},
                             QStringLiteral("folder"));
    move.children = moveMenuItems(wiki, folders);
    WikiMenuItem remove = item(A::deleteWiki, QStringLiteral("삭제"), {}, QStringLiteral("trash"));
    remove.destructive = true;
    return {item(A::openInNewTab, QStringLiteral("새 탭에서 열기"), {},
                 QStringLiteral("plus.square.on.square")),
            move, divider(), remove};
}

QString deleteWikiTitle(const storage::Wiki &wiki)
{
    return QStringLiteral("‘") + wiki.title + QStringLiteral("’ 위키를 삭제할까요?");
}

QString deleteWikiMessage(const storage::Wiki &wiki)
{
    QString message = QStringLiteral("잠깐 동안 되돌릴 수 있어요. ");
    // With 3 members the middle sentence counts "메모 3개"; with 0 it is left out, since no memo is
    // there to be kept.
    if (wiki.memberCount >= 1)
        message += QStringLiteral("정리에 쓰인 메모 ") + QString::number(wiki.memberCount)
                   + QStringLiteral("개는 그대로 남아요. ");
    return message + QStringLiteral("그 뒤로는 위키 문서와 편집 이력이 지워져요.");
}

QList<WikiFolderGroup> wikiFolderGroups(const QStringList &folders,
                                        const QList<storage::Wiki> &sorted, bool dragHovering)
{
    QList<WikiFolderGroup> groups;
    for (const QString &folder : folders) {
        WikiFolderGroup group{folder, folder, folder, {}};
        for (const storage::Wiki &wiki : sorted) {
            // The match is exact, so folders must name every folder in use: a page whose non-empty
            // folder is missing from the list lands in no group.
            if (folderOf(wiki) == folder)
                group.wikis.append(wiki);
        }
        groups.append(group);
    }
    WikiFolderGroup loose{QStringLiteral("폴더 밖"), QString(), std::nullopt, {}};
    for (const storage::Wiki &wiki : sorted) {
        if (folderOf(wiki).isEmpty())
            loose.wikis.append(wiki);
    }
    // During a drag the group appears even when empty, so that there is a target for taking a page
    // out of its folder.
    if (!loose.wikis.isEmpty() || dragHovering)
        groups.append(loose);
    return groups;
}

QList<storage::Wiki> wikisToMove(const QStringList &wikiIds, const QList<storage::Wiki> &pages,
                                 const std::optional<QString> &folder)
{
    // None becomes the empty text that folderOf gives for a page without a folder, so dropping
    // such a page on the loose group moves nothing.
    const QString target = folder.value_or(QString());
    QList<storage::Wiki> moves;
    QStringList seen;
    for (const QString &id : wikiIds) {
        // Ids a, b, a yield a and b once each, in the order of their first appearance.
        if (seen.contains(id))
            continue;
        seen.append(id);
        for (const storage::Wiki &wiki : pages) {
            if (wiki.id == id && folderOf(wiki) != target)
                moves.append(wiki);
        }
    }
    return moves;
}

} // namespace quorlin::wiki
