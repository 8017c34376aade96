/*
 * Prepares each conversation read on the GUI thread and returns it as a closure for the worker.
 * startRead() copies the filter, the hidden ids and the two read functions into that closure, so
 * the worker touches no member of the model. showRead() then puts the rows in place and announces
 * them. m_readingHits carries the kind of read from startRead() to showRead(), so showsHits()
 * changes together with the rows and not while the user types.
 */
#include "ui/sidebar/sidebarconversationmodel.h"

#include "platform/storedchanges.h"
#include "platform/threading.h"

namespace quorlin::ui::sidebar {

using storage::Conversation;

namespace {

bool holdsMoreThanSpacesAndTabs(const QString &text)
{
    for (const QChar c : text)
        if (c != u' ' && c != u'\t')
            return true;
    return false;
}

} // namespace

SidebarConversationModel::SidebarConversationModel(Setup setup, QObject *parent)
    : SidebarReadListModel([](const Conversation &conversation) { return conversation.id; }, parent),
      m_setup(std::move(setup))
{
}

SidebarConversationModel::~SidebarConversationModel() = default;

QVariant SidebarConversationModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Conversation &conversation = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return conversation.title;
    case IdRole:
        return conversation.id;
    case CreatedRole:
        return conversation.createdAt;
    case UpdatedRole:
        return conversation.updatedAt;
    default:
        return {};
    }
}

QHash<int, QByteArray> SidebarConversationModel::roleNames() const
{
    QHash<int, QByteArray> names = RangedListModel::roleNames();
    names.insert(IdRole, "id");
    names.insert(CreatedRole, "createdAt");
    names.insert(UpdatedRole, "updatedAt");
    return names;
}

void SidebarConversationModel::follow(platform::StoredChanges &changes)
{
    using platform::StoredChanges;
    connect(&changes, &StoredChanges::libraryChanged, this, &SidebarConversationModel::scheduleReload);
    connect(&changes, &StoredChanges::pendingDeletionsChanged, this,
            &SidebarConversationModel::scheduleReload);
}

bool SidebarConversationModel::isFiltering() const
{
    return holdsMoreThanSpacesAndTabs(m_filterText);
}

void SidebarConversationModel::setFilterText(const QString &text)
{
    if (text == m_filterText)
        return;
    // Compared on both sides of the assignment: going from no text to two spaces searches neither
    // before nor after, so nothing is read; going from "a" to no text did search before, so the
    // recent conversations are read again.
    const bool wasFiltering = isFiltering();
    m_filterText = text;
    if (wasFiltering || isFiltering())
        reload();
}

std::function<std::optional<QList<Conversation>>()> SidebarConversationModel::startRead()
{
    // Asked here because hiddenIds belongs to the GUI thread. With 3 ids hidden the read asks for
    // 53 rows, so 50 remain even if all 3 come back.
    const QSet<QString> hidden = m_setup.hiddenIds ? m_setup.hiddenIds() : QSet<QString>();
    // Enough rows that leaving out the hidden ones still fills the list.
    const int count = int(hidden.size()) + limit;
    const std::optional<QString> title = isFiltering() ? std::optional(m_filterText) : std::nullopt;
    m_readingHits = title.has_value();
    return [readRecent = m_setup.readRecent, search = m_setup.search, title, count,
            hidden]() -> std::optional<QList<Conversation>> {
        // Begins as an empty list, not nullopt: without a matching read function the result is no
        // rows, while nullopt stands for a failed read.
        std::optional<QList<Conversation>> read = QList<Conversation>();
        if (title && search)
            read = search(*title, count);
        else if (!title && readRecent)
            read = readRecent(count);
        if (!read)
            return std::nullopt;
        QList<Conversation> shown;
        for (Conversation &conversation : *read) {
            // Hidden ids that the read did not return leave more than limit rows over, so the
            // surplus is cut here.
            if (shown.size() == limit)
                break;
            if (!hidden.contains(conversation.id))
                shown.append(std::move(conversation));
        }
        return shown;
    };
}

void SidebarConversationModel::showRead(const QList<Conversation> &rows)
{
    // Set before the rows change, so whoever reacts to setRows() or readShown() already sees the
    // right kind.
    m_showsHits = m_readingHits;
    setRows(rows);
    Q_EMIT readShown();
}

} // namespace quorlin::ui::sidebar
