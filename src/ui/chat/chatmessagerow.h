#pragma once

#include "chat/chatreference.h"
#include "storage/message.h"

#include <QWidget>

namespace quorlin::ui::chat {

// A stored message in the list, a plain stand-in for the full message bubble: the user's question
// as plain text in a soft bubble on the trailing side; an answer under the answer header as
// rendered Markdown, followed by up to four of its references, each opening its memo or page.
//
// Made empty, with a height estimated from its text; build() makes its parts (the list calls it
// when the row comes near the visible area), after which its height is the real one.
//
// Threads: GUI thread only.
class ChatMessageRow : public QWidget {
    Q_OBJECT

public:
    static constexpr int maxVisibleSources = 4;

    ChatMessageRow(const storage::Message &message, const QList<quorlin::chat::ChatReference> &references,
                   const QString &dataRoot, QWidget *parent = nullptr);

    const storage::Message &message() const { return m_message; }
    bool isBuilt() const { return m_built; }
    // Makes the row's parts, once.
    void build();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    const QList<quorlin::chat::ChatReference> &references() const { return m_references; }

Q_SIGNALS:
    void referenceOpened(const quorlin::chat::ChatReference &reference);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void finishBuild();

    storage::Message m_message;
    QList<quorlin::chat::ChatReference> m_references;
    QString m_dataRoot;
    bool m_built = false;
    QWidget *m_bubble = nullptr;
};

} // namespace quorlin::ui::chat
