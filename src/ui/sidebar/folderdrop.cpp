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

bool acceptsFolderDrop(const std::optional<QString> &target, const QString &text, const app::NoteFolderStore &store)
{
    const auto payload = NoteDrag::Payload::fromString(text);
    if (!payload)
        return false;
    // The ids are looked up when the drop moves them, off the GUI thread.
    if (payload->kind == NoteDrag::Payload::Kind::memos)
        return true;
    return movableFolder(*payload, target, store).has_value();
}

bool dropOnFolder(const std::optional<QString> &target, const QStringList &texts, app::NoteFolderStore &store)
{
    bool actedOn = false;
    for (const QString &text : texts) {
        const auto payload = NoteDrag::Payload::fromString(text);
        if (!payload)
            continue;
        if (payload->kind == NoteDrag::Payload::Kind::memos) {
            // The store leaves out the ids of no stored memo and counts the failures into
            // lastError.
            store.moveDroppedSources(payload->values, target);
            actedOn = true;
            continue;
        }
        const auto folder = movableFolder(*payload, target, store);
        if (!folder)
            continue;
        actedOn = true;
        // On a worker; the store says how it went.
        store.moveFolder(*folder, target);
    }
    return actedOn;
}

} // namespace quorlin::ui::sidebar
