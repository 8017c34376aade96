#pragma once

#include "storage/conversation.h"
#include "ui/sidebar/sidebarrow.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QString>

#include <functional>

namespace quorlin::ui::sidebar {

struct SidebarServices;

// One conversation: its title (primary while active, else secondary), a click opens it, a drag
// carries "quorlin-chat:" + id, and the menu offers "새 탭에서 열기", "이름 바꾸기" and "삭제" (after
// "이 대화를 삭제할까요?").
//
// GUI thread only.
class SidebarConversationRow : public SidebarRow {
    Q_OBJECT

public:
    static const QString deleteTitle;   // "이 대화를 삭제할까요?"
    static const QString deleteMessage; // "잠깐 동안 되돌릴 수 있어요."

    SidebarConversationRow(const storage::Conversation &conversation, bool isActive,
                           const SidebarServices &services, std::function<void()> onOpen,
                           QWidget *parent = nullptr);

    const storage::Conversation &conversation() const { return m_conversation; }
    // The open rename alert and delete confirmation; null when not shown.
    QInputDialog *renamePrompt() const { return m_renamePrompt; }
    QMessageBox *deleteConfirmation() const { return m_deleteConfirmation; }
    void startRename();
    void confirmDelete();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    storage::Conversation m_conversation;
    const SidebarServices &m_services;
    QPointer<QInputDialog> m_renamePrompt;
    QPointer<QMessageBox> m_deleteConfirmation;
};

} // namespace quorlin::ui::sidebar
