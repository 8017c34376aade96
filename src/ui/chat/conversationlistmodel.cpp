/*
 * Reads the conversations on a worker, turns them into rows with a one-line preview, and keeps the
 * ticks of selection mode. A load runs readRows() on the worker from a copy of the services, and
 * its result returns to showRead(), which filters out hidden ids, updates the rows and drops ticks
 * that no longer match one. Changes to the mode or the ticks go through selectionChanged(), which
 * refreshes the checkboxes and then emits changed(). Deleting and renaming are handed to the
 * services and leave the rows as they are until a later load.
 */
#include "ui/chat/conversationlistmodel.h"

#include "platform/log.h"
#include "platform/threading.h"

#include <QRegularExpression>

#include <utility>

namespace quorlin::ui::chat {

ConversationListModel::ConversationListModel(Services services, QObject *parent)
    : RangedListModel(parent), m_services(std::move(services))
{
    Q_ASSERT(isGuiThread());
}

ConversationListModel::~ConversationListModel()
{
    // Leaving the list never waits for its read, which another program's lock may hold up: a
    // read not yet started is skipped, one under way ends alone.
    m_storage.close(platform::SerialStore::Close::detach);
}

std::optional<QString> ConversationListModel::cleanedReply(const std::optional<storage::Message> &newest)
{
    if (!newest)
        return std::nullopt;
    QString text = newest->content;
    if (newest->role == storage::MessageRole::assistant) {
        // Takes at most one whitespace character with each marker: an answer "Yes [1][12]\nNo"
        // becomes "Yes\nNo" here and "Yes No" below. A question keeps its brackets, since they are
        // the user's own text.
        static const QRegularExpression marker(QStringLiteral("\\s?\\[\\d+\\]"));
        text.remove(marker);
    }
    text.replace(u'\n', u' ');
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

void ConversationListModel::load()
{
    Q_ASSERT(isGuiThread());
    // However many loads are asked for during a read, they add up to one more read after it.
    if (m_reading) {
        m_readAgain = true;
        return;
    }
    m_reading = true;
    // The worker gets its own copy of the services and calls a static function, so the read
    // touches no member of a model that may be destroyed meanwhile.
    m_storage.read([services = m_services] { return readRows(services); }, [this](const Read &read) {
        m_reading = false;
        showRead(read);
        // The flag is reset before load() is called; left set, it would make each finished read
        // start another.
        if (std::exchange(m_readAgain, false))
            load();
    });
}

ConversationListModel::Read ConversationListModel::readRows(const Services &services)
{
    Read read;
    // Without a loader the read counts as a success with no rows, so the list becomes loaded and
    // empty rather than failed.
    if (!services.loadAll) {
        read.rows.emplace();
        return read;
    }
    const auto overviews = services.loadAll();
    if (!overviews.ok()) {
        read.error = overviews.error().description();
        return read;
    }
    read.rows.emplace();
    read.rows->reserve(overviews->size());
    for (const storage::ConversationOverview &overview : overviews.value())
        read.rows->append({overview.conversation, {cleanedReply(overview.newest), overview.messageCount}});
    return read;
}

void ConversationListModel::showRead(const Read &read)
{
    if (!read.rows) {
        logWarning(QStringLiteral("Failed to load conversations: ") + read.error);
        // Only the first failure before any success changes the state and is announced. Later ones
        // are just logged, and a successful read clears m_loadFailed again.
        if (!m_loadedOnce && !m_loadFailed) {
            m_loadFailed = true;
            Q_EMIT changed();
        }
        return;
    }
    // Hidden as the list is shown: a deletion scheduled while the read ran is left out too.
    const QSet<QString> hidden = m_services.hiddenIds ? m_services.hiddenIds() : QSet<QString>{};
    QList<ConversationListRow> listed;
    listed.reserve(read.rows->size());
    for (const ConversationListRow &row : *read.rows)
        if (!hidden.contains(row.conversation.id))
            listed.append(row);
    setRowsMoved(listed, [](const ConversationListRow &row) { return row.conversation.id; });
    m_loadedOnce = true;
    m_loadFailed = false;
    // Ticks are checked against the rows just listed, so a conversation now hidden or gone loses
    // its tick and does not regain it if it comes back.
    QSet<QString> kept;
    for (const ConversationListRow &row : std::as_const(m_rows))
        if (m_selected.contains(row.conversation.id))
            kept.insert(row.conversation.id);
    m_selected = kept;
    Q_EMIT changed();
}

QList<storage::Conversation> ConversationListModel::conversations() const
{
    QList<storage::Conversation> listed;
    listed.reserve(m_rows.size());
    for (const ConversationListRow &row : m_rows)
        listed.append(row.conversation);
    return listed;
}

std::optional<ConversationPreview> ConversationListModel::preview(const QString &id) const
{
    for (const ConversationListRow &row : m_rows)
        if (row.conversation.id == id)
            return row.preview;
    return std::nullopt;
}

bool ConversationListModel::allSelected() const
{
    // Without this, an empty list would pass the loop and count as fully selected.
    if (m_rows.isEmpty())
        return false;
    for (const ConversationListRow &row : m_rows)
        if (!m_selected.contains(row.conversation.id))
            return false;
    return true;
}

void ConversationListModel::enterSelectionMode()
{
    m_selected.clear();
    m_selecting = true;
    selectionChanged();
}

void ConversationListModel::exitSelectionMode()
{
    m_selected.clear();
    m_selecting = false;
    selectionChanged();
}

void ConversationListModel::toggleSelection(const QString &id)
{
    // remove() returns false when the id was not ticked, so one call both tests and unticks. The
    // id is not checked against the rows; the next successful load drops one that is not listed.
    if (!m_selected.remove(id))
        m_selected.insert(id);
    selectionChanged();
}

void ConversationListModel::toggleSelectAll()
{
    if (allSelected()) {
        m_selected.clear();
    } else {
        m_selected.clear();
        for (const ConversationListRow &row : std::as_const(m_rows))
            m_selected.insert(row.conversation.id);
    }
    selectionChanged();
}

void ConversationListModel::deleteSelected()
{
    // Collected from the rows rather than from m_selected, which has no order and holds only ids.
    // If nothing listed is ticked, the service is not called, but selection mode still ends.
    QList<storage::Conversation> chosen;
    for (const ConversationListRow &row : std::as_const(m_rows))
        if (m_selected.contains(row.conversation.id))
            chosen.append(row.conversation);
    if (!chosen.isEmpty() && m_services.deleteWithUndo)
        m_services.deleteWithUndo(chosen);
    exitSelectionMode();
}

void ConversationListModel::deleteOne(const storage::Conversation &conversation)
{
    if (m_services.deleteWithUndo)
        m_services.deleteWithUndo({conversation});
}

void ConversationListModel::rename(const storage::Conversation &conversation, const QString &title)
{
    if (m_services.rename)
        m_services.rename(conversation, title);
}

void ConversationListModel::generatingChanged(const QString &conversationId)
{
    // An id that is not listed emits nothing. No state is stored here: data() asks isGenerating
    // again when the row is repainted.
    for (qsizetype row = 0; row < m_rows.size(); ++row)
        if (m_rows[row].conversation.id == conversationId)
            Q_EMIT dataChanged(index(int(row)), index(int(row)), {GeneratingRole});
}

void ConversationListModel::selectionChanged()
{
    // An empty list has no first or last index to name in the range, but changed() must still go
    // out because the mode itself may have switched.
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), {CheckedRole});
    Q_EMIT changed();
}

QVariant ConversationListModel::data(const QModelIndex &index, int role) const
{
    // Rejects invalid, out-of-range and other models' indexes before the row number is used on
    // m_rows.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const storage::Conversation &conversation = m_rows[index.row()].conversation;
    const ConversationPreview &preview = m_rows[index.row()].preview;
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return conversation.title;
    case Qt::AccessibleTextRole:
        return conversation.title;
    case Qt::AccessibleDescriptionRole:
        // The checkbox, spoken.
        if (!m_selecting)
            return {};
        return m_selected.contains(conversation.id) ? QStringLiteral("선택됨") : QStringLiteral("선택 안 됨");
    case ReplyRole:
        return preview.lastReply.value_or(QString());
    case MessageCountRole:
        return preview.messageCount;
    case UpdatedAtRole:
        return conversation.updatedAt;
    case GeneratingRole:
        // Without the service the test stops at the left side and the row reads as not generating.
        return m_services.isGenerating && m_services.isGenerating(conversation.id);
    case CheckedRole:
        return m_selected.contains(conversation.id);
    case IdRole:
        return conversation.id;
    default:
        return {};
    }
}

} // namespace quorlin::ui::chat
