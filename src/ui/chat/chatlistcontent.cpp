/*
 * Recomputes the content margins from the new width at every resize, before the base class handles
 * it.
 */
#include "ui/chat/chatlistcontent.h"

#include "ui/chat/chatcolumn.h"
#include "ui/chat/chatview.h"

namespace quorlin::ui::chat {

void ChatListContent::resizeEvent(QResizeEvent *event)
{
    setContentsMargins(ChatColumn::margins(width(), ChatView::listVerticalInset));
    QWidget::resizeEvent(event);
}

} // namespace quorlin::ui::chat
