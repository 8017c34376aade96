#include "ui/sidebar/sidebarconversationlist.h"

#include "app/sidebarrecents.h"
#include "capture/notedrag.h"
#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "ui/design/apptheme.h"
#include "ui/design/designfont.h"
#include "ui/design/paddedlabel.h"
#include "ui/sidebar/sidebarservices.h"
#include "workspace/approute.h"
#include "workspace/navigationrequests.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorlin::ui::sidebar {

using design::AppTheme;

const QString SidebarConversationList::emptyText = QStringLiteral("아직 나눈 대화가 없어요");
const QString SidebarConversationList::noMatchText = QStringLiteral("맞는 대화가 없어요");

QString dayGroupLabel(qint64 days)
{
    if (days <= 0)
        return QStringLiteral("오늘");
    if (days == 1)
        return QStringLiteral("어제");
    if (days <= 7)
        return QStringLiteral("지난 7일");
    return QStringLiteral("그 전");
}

QList<ConversationDayGroup> groupedByDay(const QList<storage::Conversation> &conversations,
                                         const QDateTime &now, const QTimeZone &zone)
{
    const QDate today = now.toTimeZone(zone).date();
    QList<ConversationDayGroup> groups;
    for (const storage::Conversation &conversation : conversations) {
        // Calendar days, not 24-hour spans: late yesterday is 어제 however few hours ago.
        const QDate day = conversation.updatedAt.toTimeZone(zone).date();
        const QString label = dayGroupLabel(day.isValid() ? day.daysTo(today) : 0);
        if (groups.isEmpty() || groups.last().label != label)
            groups.append({label, {}});
        groups.last().conversations.append(conversation);
    }
    return groups;
}

SidebarConversationList::SidebarConversationList(app::SidebarRecents &recents,
                                                 const SidebarServices &services, QWidget *parent)
    : QWidget(parent), m_recents(recents), m_services(services), m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(6, 0, 6, 8);
    m_column->setSpacing(1);
    connect(&recents, &app::SidebarRecents::conversationsChanged, this, [this] {
        refreshHits();
        rebuild();
    });
    connect(&platform::EventBus::instance(), &platform::EventBus::posted, this,
            [this](const QString &name) {
                if (name == events::pendingDeletionsChanged) {
                    refreshHits();
                    rebuild();
                }
            });
    rebuild();
}

bool SidebarConversationList::isFiltering() const
{
    // Spaces and tabs alone are no filter.
    for (const QChar c : m_filterText)
        if (c != u' ' && c != u'\t')
            return true;
    return false;
}

void SidebarConversationList::setFilterText(const QString &text)
{
    if (text == m_filterText)
        return;
    m_filterText = text;
    refreshHits();
    rebuild();
}

void SidebarConversationList::setActiveConversationId(const std::optional<QString> &id)
{
    if (id == m_activeId)
        return;
    m_activeId = id;
    for (SidebarConversationRow *row : rows())
        row->setActive(m_activeId == row->conversation().id);
}

void SidebarConversationList::refreshHits()
{
    m_hits = isFiltering() ? m_recents.search(m_filterText) : QList<storage::Conversation>{};
}

void SidebarConversationList::rebuild()
{
    clearRows(this, m_column);

    const auto addRow = [this](const storage::Conversation &conversation) {
        const QString id = conversation.id;
        auto *row = new SidebarConversationRow(conversation, m_activeId == id, m_services,
                                               [this, id] {
                                                   if (onOpenConversation)
                                                       onOpenConversation(id);
                                               },
                                               this);
        m_column->addWidget(row);
    };
    const QMargins noteMargins(10, 8, 10, 0);
    if (isFiltering()) {
        for (const storage::Conversation &conversation : m_hits)
            addRow(conversation);
        if (m_hits.isEmpty())
            addSidebarNote(m_column, noMatchText, 13, QFont::Normal, noteMargins);
    } else if (m_recents.conversations().isEmpty()) {
        addSidebarNote(m_column, emptyText, 13, QFont::Normal, noteMargins);
    } else {
        for (const ConversationDayGroup &group : groupedByDay(m_recents.conversations(), now())) {
            addSidebarNote(m_column, group.label, 11.5, AppTheme::labelWeight, QMargins(10, 12, 10, 5),
                           0.345);
            for (const storage::Conversation &conversation : group.conversations)
                addRow(conversation);
        }
    }
    m_column->addStretch();
}

QList<QWidget *> SidebarConversationList::shownItems() const
{
    return layoutWidgets(m_column);
}

QList<SidebarConversationRow *> SidebarConversationList::rows() const
{
    return widgetsOf<SidebarConversationRow>(shownItems());
}

} // namespace quorlin::ui::sidebar
