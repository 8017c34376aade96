#pragma once

#include "storage/conversation.h"
#include "ui/sidebar/sidebarconversationrow.h"
#include "ui/sidebar/sidebarkeyedcolumn.h"
#include "ui/sidebar/sidebarrow.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimeZone>
#include <QWidget>

#include <functional>
#include <optional>

#include <QInputDialog>
#include <QMessageBox>
class QVBoxLayout;

namespace quorlin::ui::sidebar {

class SidebarConversationModel;
struct SidebarServices;

// A run of conversations under one day label, in list order.
struct ConversationDayGroup {
    QString label;
    QList<storage::Conversation> conversations;

    bool operator==(const ConversationDayGroup &other) const = default;
};

// The label of a conversation last updated `days` calendar days before today: "오늘" (0 or
// less, a later date included), "어제" (1), "지난 7일" (2–7), "그 전" (8 or more).
QString dayGroupLabel(qint64 days);
// The conversations in their order, cut into runs of equal labels; days are counted between the
// calendar dates of updatedAt and now in zone. No input, no groups.
QList<ConversationDayGroup> groupedByDay(const QList<storage::Conversation> &conversations,
                                         const QDateTime &now,
                                         const QTimeZone &zone = QTimeZone::systemTimeZone());

// The content of the sidebar's conversations tab: the recent conversations in day groups, or,
// while the filter holds more than spaces and tabs, the title search's hits; "아직 나눈 대화가
// 없어요" and "맞는 대화가 없어요" when there is nothing to list. Nothing shows before the first
// read is in.
//
// The conversations come from a SidebarConversationModel: read off the GUI thread when the list is
// made, on every library change or change of the pending deletions, and when the filter changes
// what is searched. The list follows the model's ranges and builds, drops or rebuilds only the
// rows and labels that changed (the active conversation is drawn in place).
//
// GUI thread only. services must outlive the list.
class SidebarConversationList : public QWidget {
    Q_OBJECT

public:
    static const QString emptyText;   // "아직 나눈 대화가 없어요"
    static const QString noMatchText; // "맞는 대화가 없어요"

    explicit SidebarConversationList(const SidebarServices &services, QWidget *parent = nullptr);
    ~SidebarConversationList() override;

    std::function<void(const QString &id)> onOpenConversation;
    // The clock the day groups count from (tests fix it).
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

    // Reads the conversations again now (off the GUI thread); the rows follow when it is in.
    void reload();
    const SidebarConversationModel &model() const { return *m_model; }
    void setFilterText(const QString &text);
    void setActiveConversationId(const std::optional<QString> &id);

    // What is shown, top to bottom: group headers and empty texts as QLabels, rows as
    // SidebarConversationRow.
    QList<QWidget *> shownItems() const;
    QList<SidebarConversationRow *> rows() const;

private:
    // Describes what is shown now; the column builds only the items that changed.
    void refresh();

    const SidebarServices &m_services;
    SidebarConversationModel *m_model;
    std::optional<QString> m_activeId;
    QVBoxLayout *m_column;
    SidebarKeyedColumn m_items;
};

} // namespace quorlin::ui::sidebar
