/*
 * Turns one conversation into a clickable, draggable row whose title is painted by hand, and runs
 * its rename and delete dialogs. The dialogs are opened on the window, not on the row, and their
 * handlers hold a copy of the conversation and a pointer to the services. An answer therefore
 * still gets through after the row is gone, as long as the services live. A QPointer to each
 * dialog keeps a second one from opening beside it.
 */
#include "ui/sidebar/sidebarconversationrow.h"

#include "capture/notedrag.h"
#include "platform/eventnames.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/sidebar/sidebarservices.h"
#include "workspace/approute.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorlin::ui::sidebar {

using design::AppTheme;

const QString SidebarConversationRow::deleteTitle = QStringLiteral("이 대화를 삭제할까요?");

const QString SidebarConversationRow::deleteMessage = QStringLiteral("잠깐 동안 되돌릴 수 있어요.");

SidebarConversationRow::SidebarConversationRow(const storage::Conversation &conversation,
                                               bool isActive, const SidebarServices &services,
                                               std::function<void()> onOpen, QWidget *parent)
    : SidebarRow(parent), m_conversation(conversation), m_services(services)
{
    setActive(isActive);
    setToolTip(conversation.title);
    setAccessibleName(conversation.title);
    setLeadingInset(10);
    onClick = std::move(onOpen);
    setDragPayload(capture::NoteDrag::Payload::conversation(conversation.id).dragString(),
                   QStringLiteral("bubble.left"), conversation.title);
    // The handlers belong to the row and read m_conversation when an entry is chosen, unlike the
    // dialog handlers, which work on copies.
    fillMenu = [this](QMenu &menu) {
        menu.addAction(QStringLiteral("새 탭에서 열기"), this, [this] {
            if (m_services.openInNewTab)
                m_services.openInNewTab(workspace::AppRoute::chat(m_conversation.id));
        });
        menu.addAction(QStringLiteral("이름 바꾸기"), this, &SidebarConversationRow::startRename);
        menu.addSeparator();
        menu.addAction(QStringLiteral("삭제"), this, &SidebarConversationRow::confirmDelete);
    };
}

void SidebarConversationRow::startRename()
{
    // The prompt deletes itself on closing, which clears the QPointer, so a later call can open a
    // new one.
    if (m_renamePrompt)
        return;
    auto *prompt = new QInputDialog(window());
    prompt->setAttribute(Qt::WA_DeleteOnClose);
    prompt->setWindowTitle(QStringLiteral("이름 바꾸기"));
    prompt->setLabelText(QStringLiteral("이름 바꾸기"));
    prompt->setTextValue(m_conversation.title);
    prompt->setOkButtonText(QStringLiteral("바꾸기"));
    prompt->setCancelButtonText(QStringLiteral("취소"));
    // QInputDialog has no setter for a placeholder, so its line edit is looked up; were none
    // found, just the hint would be missing.
    if (auto *field = prompt->findChild<QLineEdit *>())
        field->setPlaceholderText(QStringLiteral("이름"));
    // The row may be rebuilt while the prompt is open; the prompt keeps its own copy.
    const storage::Conversation conversation = m_conversation;
    const SidebarServices *services = &m_services;
    // The prompt is the connection's context, not the row: destroying the row does not cut it.
    // textValueSelected comes with acceptance, so cancelling renames nothing.
    connect(prompt, &QInputDialog::textValueSelected, prompt, [conversation, services](const QString &text) {
        if (services->renameConversation)
            services->renameConversation(conversation, text);
    });
    m_renamePrompt = prompt;
    // open() returns at once, so the outcome arrives through the connection above.
    prompt->open();
}

void SidebarConversationRow::confirmDelete()
{
    if (m_deleteConfirmation)
        return;
    // The row may be rebuilt while the box is open; the box keeps its own copy.
    const storage::Conversation conversation = m_conversation;
    const SidebarServices *services = &m_services;
    m_deleteConfirmation = openDeleteConfirmation(window(), deleteTitle, deleteMessage, [conversation, services] {
        if (services->deleteConversation)
            services->deleteConversation(conversation);
    });
}

void SidebarConversationRow::paintEvent(QPaintEvent *event)
{
    SidebarRow::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(design::designFont(13));
    // The title keeps 10 free at the right as well: in a row 240 wide with an inset of 10 it gets
    // 240 − 10 − 10 = 220.
    paintSymbolAndTitle(painter, QRectF(leadingInset(), 0, width() - leadingInset() - 10, height()),
                        QString(), m_conversation.title,
                        isActive() ? AppTheme::textPrimary.current() : AppTheme::textSecondary.current());
}

} // namespace quorlin::ui::sidebar
