#pragma once

#include "chat/chatreference.h"
#include "ui/chat/bubblerowbutton.h"

namespace quorlin::ui::chat {

// One reference under an answer: its kind's symbol and title, outlined, tinted while its card
// is open.
//
// Threads: GUI thread only.
class BubbleReferenceChip : public BubbleRowButton {
public:
    BubbleReferenceChip(const quorlin::chat::ChatReference &reference, bool open);

    bool isOpen() const { return m_open; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_open;
};

} // namespace quorlin::ui::chat
