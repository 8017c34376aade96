#pragma once

#include "ui/chat/chatattachmentremovebutton.h"

#include <QUrl>
#include <QWidget>

namespace quorlin::ui::chat {

// One attached file as a capsule: the "doc" symbol, the file name on one line and a remove
// button, which reports removeRequested(url).
//
// Threads: GUI thread only.
class ChatAttachmentChip : public QWidget {
    Q_OBJECT

public:
    explicit ChatAttachmentChip(const QUrl &url, QWidget *parent = nullptr);

    const QUrl &url() const { return m_url; }
    ChatAttachmentRemoveButton *removeButton() const { return m_remove; }

Q_SIGNALS:
    void removeRequested(const QUrl &url);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QUrl m_url;
    ChatAttachmentRemoveButton *m_remove;
};

} // namespace quorlin::ui::chat
