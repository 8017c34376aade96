/*
 * Filters files offered as attachments into the caller's list and reports the refused names
 * together in one call. Nothing is remembered here, so a refused file, which never enters the
 * list, is reported again when it is offered again.
 */
#include "chat/chatattachmentchips.h"

#include "platform/appcommands.h"
#include "platform/eventnames.h"
#include "storage/filetypes.h"

#include <QStringList>

namespace quorlin::chat {

namespace {

// Markdown is in the plain-text family of the type table, in any letter case.
bool isReadableAttachment(const QUrl &url)
{
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
    return storage::isPdfFile(path) || storage::isPlainTextFile(path) || storage::isImageFile(path);
}

} // namespace

bool ChatAttachmentChips::add(const QList<QUrl> &urls, QList<QUrl> &attachments)
{
    // Duplicates are removed before the kind is checked, so a refused file given twice is named
    // once.
    QList<QUrl> fresh;
    for (const QUrl &url : urls) {
        if (!attachments.contains(url) && !fresh.contains(url))
            fresh.append(url);
    }
    if (fresh.isEmpty())
        return false;

    QStringList rejected;
    for (const QUrl &url : fresh) {
        if (isReadableAttachment(url))
            attachments.append(url);
        else
            rejected.append(url.fileName());
    }
    if (!rejected.isEmpty())
        platform::AppCommands::instance().rejectDrop(rejected);
    return true;
}

} // namespace quorlin::chat
