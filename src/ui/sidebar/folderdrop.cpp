#include "ui/sidebar/folderdrop.h"

#include "app/notefolderstore.h"
#include "capture/notedrag.h"
#include "storage/notefolders.h"

#include <QMimeData>

namespace quorlin::ui::sidebar {

QStringList droppedTexts(const QMimeData *data)
{
    return data && data->hasText() ? QStringList{data->text()} : QStringList{};
}

using capture::NoteDrag;

namespace {

// The folder a folder payload names, when the store knows it and it is not target itself.
std::optional<QString> movableFolder(const NoteDrag::Payload &payload,
                                     const std::optional<QString> &target,
                                     const app::NoteFolderStore &store)
{
    const auto folder = NoteDrag::acceptedFolder(payload, store.folders());
    if (!folder || (target && *folder == *target))
        return std::nullopt;
    return folder;
}

} // namespace

bool acceptsFolderDrop(const std::optional<QString> &target, const QString &text,
                       const app::NoteFolderStore &store, const storage::SourceRepository &sources)
{
    const auto payload = NoteDrag::Payload::fromString(text);
    if (!payload)
        return false;
    if (payload->kind == NoteDrag::Payload::Kind::memos)
        return !NoteDrag::existingMemoIds(*payload, sources).isEmpty();
    return movableFolder(*payload, target, store).has_value();
}

bool dropOnFolder(const std::optional<QString> &target, const QStringList &texts,
                  app::NoteFolderStore &store, const storage::SourceRepository &sources)
{
    bool actedOn = false;
    for (const QString &text : texts) {
        const auto payload = NoteDrag::Payload::fromString(text);
        if (!payload)
            continue;
        if (payload->kind == NoteDrag::Payload::Kind::memos) {
            const QStringList ids = NoteDrag::existingMemoIds(*payload, sources);
            if (ids.isEmpty())
                continue;
            // The store counts the failures into lastError.
            store.moveSources(ids, target);
            actedOn = true;
            continue;
        }
        const auto folder = movableFolder(*payload, target, store);
        if (!folder)
            continue;
        actedOn = true;
        const auto moved = storage::NoteFolders::move(*folder, target, sources);
        if (!moved.ok()) {
            store.setLastError(moved.error().description());
            continue;
        }
        store.renameExpanded(*folder, moved.value());
        store.reveal(target);
        app::postNoteFolderMoved(*folder, moved.value());
        store.reload(true);
    }
    return actedOn;
}

} // namespace quorlin::ui::sidebar
