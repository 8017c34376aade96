#pragma once

#include <QList>
#include <QUrl>

namespace quorlin::chat {

// The one admission rule for files the user drops, pastes or picks as attachments of a chat
// question or a quick memo: kinds the assistant can read are kept, others are reported. The
// chips view that shows the list lives with the chat screens.
class ChatAttachmentChips {
public:
    // Appends to attachments, in order, the given files not in it yet whose extension (any
    // letter case, the file is not opened) is PDF, plain text or Markdown, or an image; the
    // names of the other new files go to AppCommands::rejectDrop (a toast of the receiving
    // window). A file given twice counts once. Returns whether any given file was not in the list
    // before the call, accepted or refused alike; false means nothing changed and nothing was
    // asked for.
    //
    // GUI thread only (attachments is view state).
    static bool add(const QList<QUrl> &urls, QList<QUrl> &attachments);
};

} // namespace quorlin::chat
