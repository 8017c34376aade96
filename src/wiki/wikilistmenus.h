#pragma once

#include "storage/wiki.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorlin::wiki {

// What choosing a menu item of the wiki list does; the page carries it out.
enum class WikiMenuAction {
    divider,         // a separator line, not an item
    submenu,         // opens its children
    showOnlyFolder,  // narrow the filter to folder
    renameFolder,    // ask for a new name of folder
    removeFolder,    // move every page out of folder, at once
    openInNewTab,    // the page's wiki in a new tab
    moveOutOfFolder, // the page leaves its folder
    moveToFolder,    // the page moves into folder
    moveToNewFolder, // ask for a folder name, then move the page there
    deleteWiki,      // ask, then delete with undo
};

// One entry of a wiki list menu. Menus are rebuilt from the page state each time they open.
struct WikiMenuItem {
    WikiMenuAction action = WikiMenuAction::divider;
    QString text;
    QString folder;        // the folder the action names; empty when none
    QString symbol;        // the icon name, empty for none
    bool enabled = true;
    bool destructive = false;
    QList<WikiMenuItem> children; // submenu only

    // Defaulted where the type is complete, so the children list can be compared.
    bool operator==(const WikiMenuItem &) const;
};

// The menu button of a named folder group: "이 폴더만 보기"; divider; "이름 바꾸기"; divider;
// "폴더 삭제".
QList<WikiMenuItem> folderMenuItems(const QString &folder);
// The header context menu: "이름 바꾸기"; divider; "폴더 삭제" for a named folder, nothing for
// the group of pages without a folder.
QList<WikiMenuItem> folderContextMenuItems(const std::optional<QString> &folder);
// The "폴더로 옮기기" submenu: "폴더 밖으로" and a divider only when the page has a folder; one
// item per folder (the page's own disabled); a divider when folders exist; "새 폴더…".
QList<WikiMenuItem> moveMenuItems(const storage::Wiki &wiki, const QStringList &folders);
// The row context menu: "새 탭에서 열기"; "폴더로 옮기기"; divider; "삭제" (destructive).
QList<WikiMenuItem> rowMenuItems(const storage::Wiki &wiki, const QStringList &folders);
// What "삭제" asks before it deletes, in the list and in the sidebar: "‘X’ 위키를 삭제할까요?",
// and the list's message, with the member sentence when the page has members.
QString deleteWikiTitle(const storage::Wiki &wiki);
QString deleteWikiMessage(const storage::Wiki &wiki);

// A folder group of the wiki list: a named folder, or the pages without one.
struct WikiFolderGroup {
    QString title;                 // the folder name, or "폴더 밖"
    QString key;                   // the folder name, or "" for the pages without one
    std::optional<QString> folder; // none for the pages without one
    QList<storage::Wiki> wikis;    // in the page's sort order

    bool operator==(const WikiFolderGroup &) const = default;
};

// One group per entry of folders, in that order (a folder with no shown page still has its
// group), then the group "폴더 밖" when some page has no folder or while a drag hovers over a
// group. sorted is the page's sorted list; a page is in the group whose name equals its folder
// exactly.
QList<WikiFolderGroup> wikiFolderGroups(const QStringList &folders,
                                        const QList<storage::Wiki> &sorted, bool dragHovering);

// The pages a drop on a group moves: those of pages (in the given order of ids, each once) whose
// id is among wikiIds and whose folder differs from the group's folder (none: the pages without
// one). Ids of pages not on the page are ignored. The drop counts as accepted when this is not
// empty.
QList<storage::Wiki> wikisToMove(const QStringList &wikiIds, const QList<storage::Wiki> &pages,
                                 const std::optional<QString> &folder);

} // namespace quorlin::wiki
