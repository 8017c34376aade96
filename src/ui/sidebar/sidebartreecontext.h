#pragma once

#include "storage/source.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace quorlin::ui::sidebar {

// What the memo tree hands to every row it builds: what the rows draw from and the operations
// through which a row acts on the tree. Rows keep no tree state; the tree builds the value anew
// for every rebuild, so a row always draws from the tree's current state. Folder paths are
// relative to the notes folder; memo ids are Source ids.
//
// A plain value; GUI thread only (its operations act on views).
struct SidebarTreeContext {
    // The folder whose memo list the active pane shows; its row is drawn active.
    std::optional<QString> activeFolder;
    // The memo the active pane shows; its row is drawn active.
    std::optional<QString> activeSourceId;
    // The memos filed directly in each folder, in display order; no entry: none.
    QHash<QString, QList<storage::Source>> filed;
    // Memos in each folder and all its descendants; no entry reads as 0 (no count shown).
    QHash<QString, int> folderTotals;
    // "f:" + a folder path or "m:" + a memo id; none while the tree has no keyboard focus.
    std::optional<QString> cursor;
    // The memo whose title is being edited in its row.
    std::optional<QString> renamingId;

    std::function<void(const QString &path)> onOpen;
    std::function<void(const storage::Source &)> onOpenSource;
    std::function<void(const QString &parent)> onCreate;
    std::function<void(const QString &path)> onRename;
    std::function<void(const QString &path)> onDelete;
    std::function<void(const QString &path)> onNewMemo;
    std::function<void(const storage::Source &)> onStartRename;
    // A title commits the rename, none cancels it.
    std::function<void(const storage::Source &, const std::optional<QString> &title)> onFinishRename;

    static QString folderCursorId(const QString &path) { return QStringLiteral("f:") + path; }
    static QString memoCursorId(const QString &id) { return QStringLiteral("m:") + id; }
};

} // namespace quorlin::ui::sidebar
