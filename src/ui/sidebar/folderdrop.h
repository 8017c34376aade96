#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QMimeData;

namespace quorlin::app {
class NoteFolderStore;
}

namespace quorlin::ui::sidebar {

// Drops of the program's own drags onto a memo folder (target a path) or onto the top level
// (target none: the memos tab and the space below the tree). Only payloads that carry memo ids
// or name a folder of the store count; anything else (conversation and wiki payloads, text from
// other programs, crafted folder paths) is refused and draws no highlight.
//
// GUI thread only; the moves run on the store's workers.

// The texts a drop carries: its plain text, when it has one.
QStringList droppedTexts(const QMimeData *data);

// Whether text would be acted on by a drop onto target: memos (by the ids it carries: whether
// they are still stored is looked up by the move, off the GUI thread), or a known folder other
// than target itself.
bool acceptsFolderDrop(const std::optional<QString> &target, const QString &text, const app::NoteFolderStore &store);
// Moves each accepted payload into target, in order, through the store on a worker: memos (those
// no longer stored left out, failures counted into lastError, then a reload); a folder under a
// free name (its expanded state carried over, target revealed, "noteFolderMoved" posted, the
// store reloaded), or the failure text into
// lastError ("폴더를 제 안으로 옮길 수 없어요." for a folder dropped into its own descendant). A
// folder dropped onto its own parent moves nothing. True when at least one payload was acted on.
bool dropOnFolder(const std::optional<QString> &target, const QStringList &texts, app::NoteFolderStore &store);

} // namespace quorlin::ui::sidebar
