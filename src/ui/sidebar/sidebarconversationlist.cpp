/*
 * Shows the recent conversations under day headings, or the matches of a filter as a flat list.
 * Reloads and filter changes go to the model; when a read ends, its readShown signal runs refresh,
 * which describes every wanted item from the model and hands the list to the keyed column. The
 * active conversation is kept here rather than in the model, and is applied both to existing rows
 * and to rows made later.
 */
#include "ui/sidebar/sidebarconversationlist.h"

#include "app/undoabledeletion.h"
#include "capture/notedrag.h"
#include "platform/log.h"
#include "platform/storedchanges.h"
#include "storage/conversationrepository.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/sidebar/sidebarconversationmodel.h"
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

const QString SidebarConversationList::emptyText = QStringLiteral("아직 나눈 대화가 없어요");
const QString SidebarConversationList::noMatchText = QStringLiteral("맞는 대화가 없어요");

// Takes the number of calendar days from a conversation's day to today. Zero and negative values,
// such as a time stamp in the future, count as today; 2 to 7 fall under "지난 7일" and 8 or more
// under "그 전".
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

// Needs the conversations ordered by update time, newest first, and keeps their order. Days 0, 0,
// 3, 5 and 9 before today give three groups: 오늘 with two, 지난 7일 with two, 그 전 with one.
QList<ConversationDayGroup> groupedByDay(const QList<storage::Conversation> &conversations,
                                         const QDateTime &now, const QTimeZone &zone)
{
    const QDate today = now.toTimeZone(zone).date();
    QList<ConversationDayGroup> groups;
    for (const storage::Conversation &conversation : conversations) {
        // Calendar days, not 24-hour spans: late yesterday is 어제 however few hours ago.
        const QDate day = conversation.updatedAt.toTimeZone(zone).date();
        // An invalid date has no distance to today, so it is counted as 0 and labelled today.
        const QString label = dayGroupLabel(day.isValid() ? day.daysTo(today) : 0);
        // Only the last group is compared, so a label that returns after another one opens a
        // second group with the same name.
        if (groups.isEmpty() || groups.last().label != label)
            groups.append({label, {}});
        groups.last().conversations.append(conversation);
    }
    return groups;
}

namespace {

// The functions hold raw pointers, so the repository and the deletion must outlive the model. A
// service that is null leaves its functions empty.
SidebarConversationModel::Setup conversationModelSetup(const SidebarServices &services)
{
    SidebarConversationModel::Setup setup;
    if (const storage::ConversationRepository *store = services.conversations) {
        setup.readRecent = [store](int count) {
            return valueOrNone(store->recent(count), QStringLiteral("Reading the recent conversations"));
        };
        setup.search = [store](const QString &title, int count) {
            return valueOrNone(store->search(title, count), QStringLiteral("Searching the conversations"));
        };
    }
    if (const app::UndoableDeletion *deletion = services.deletion)
        setup.hiddenIds = [deletion] { return deletion->hiddenConversationIds(); };
    return setup;
}

} // namespace

// m_items is built from m_column, so m_column must be declared before it in the class.
SidebarConversationList::SidebarConversationList(const SidebarServices &services, QWidget *parent)
    : QWidget(parent), m_services(services),
      m_model(new SidebarConversationModel(conversationModelSetup(services), this)),
      m_column(new QVBoxLayout(this)), m_items(m_column)
{
    m_column->setContentsMargins(6, 0, 6, 8);
    m_column->setSpacing(1);
    m_model->follow(platform::StoredChanges::instance());
    // Every read ends with readShown, after its ranges: the shown items are described again
    // from the whole model once per read (a read that changed no row may still turn the recents
    // into hits or back).
    connect(m_model, &SidebarConversationModel::readShown, this, &SidebarConversationList::refresh);
    refresh();
    // Comes after the readShown connection, so the end of the first read cannot be missed.
    reload();
}

SidebarConversationList::~SidebarConversationList() = default;

void SidebarConversationList::reload()
{
    m_model->reload();
}

void SidebarConversationList::setFilterText(const QString &text)
{
    m_model->setFilterText(text);
}

void SidebarConversationList::setActiveConversationId(const std::optional<QString> &id)
{
    if (id == m_activeId)
        return;
    // Set before the rows are updated, and read again whenever a row is made, so old and new rows
    // agree. With no active id, no row compares equal.
    m_activeId = id;
    for (SidebarConversationRow *row : rows())
        row->setActive(m_activeId == row->conversation().id);
}

void SidebarConversationList::refresh()
{
    QList<SidebarKeyedColumn::Item> items;
    // A row shows every field of its conversation: its menu acts on it.
    const auto addRow = [this, &items](const storage::Conversation &conversation) {
        // The "c:" prefix keeps a conversation id from ever matching a note's key such as "empty".
        // The maker holds its own copy of the conversation, so it does not depend on the model's
        // list staying unchanged.
        items.append({QStringLiteral("c:") + conversation.id,
                      QVariantList{conversation.title, conversation.createdAt, conversation.updatedAt},
                      [this, conversation] {
                          const QString id = conversation.id;
                          return new SidebarConversationRow(conversation, m_activeId == id, m_services,
                                                            [this, id] {
                                                                // Checked at the click, not when the row is made, so
                                                                // the handler may be set or replaced after rows
                                                                // exist.
                                                                if (onOpenConversation)
                                                                    onOpenConversation(id);
                                                            },
                                                            this);
                      },
                      std::nullopt});
    };
    // Describes a line of plain text, used for the day headings and for the two empty messages;
    // the text is also the item's compared content.
    const auto addNote = [this, &items](const QString &key, const QString &text, qreal fontSize,
                                        QFont::Weight weight, const QMargins &margins, qreal tracking) {
        items.append({key, text,
                      [this, text, fontSize, weight, tracking] {
                          return new design::PaddedLabel(
                              text,
                              design::PaddedLabel::oneLine(fontSize, weight, AppTheme::textTertiary, tracking),
                              this);
                      },
                      margins});
    };
    const QMargins noteMargins(10, 8, 10, 0);
    const QList<storage::Conversation> &conversations = m_model->conversations();
    if (!m_model->hasLoaded()) {
        // Neither rows nor "none yet" before the first read is in.
    } else if (m_model->showsHits()) {
        // Hits keep the model's order and get no day headings.
        for (const storage::Conversation &conversation : conversations)
            addRow(conversation);
        if (conversations.isEmpty())
            addNote(QStringLiteral("no match"), noMatchText, 13, QFont::Normal, noteMargins, 0);
    } else if (conversations.isEmpty()) {
        addNote(QStringLiteral("empty"), emptyText, 13, QFont::Normal, noteMargins, 0);
    } else {
        const QList<ConversationDayGroup> groups = groupedByDay(conversations, now());
        for (qsizetype i = 0; i < groups.size(); ++i) {
            const ConversationDayGroup &group = groups.at(i);
            // The group's index is part of the key, so two groups with the same label still have
            // different keys, as in "day 0:오늘" and "day 2:오늘".
            addNote(QStringLiteral("day %1:").arg(i) + group.label, group.label, 11.5,
                    AppTheme::labelWeight, QMargins(10, 12, 10, 5), 0.345);
            for (const storage::Conversation &conversation : group.conversations)
                addRow(conversation);
        }
    }
    // Reached in every case, with an empty list before the first read.
    m_items.show(items);
}

QList<QWidget *> SidebarConversationList::shownItems() const
{
    return layoutWidgets(m_column);
}

// Picked out of the layout at each call, leaving out the text labels, so there is no separate list
// of rows to keep in step with refresh.
QList<SidebarConversationRow *> SidebarConversationList::rows() const
{
    return widgetsOf<SidebarConversationRow>(shownItems());
}

} // namespace quorlin::ui::sidebar
