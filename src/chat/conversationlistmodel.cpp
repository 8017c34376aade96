/*
 * Keeps a snapshot of the conversations with one preview per row, plus a set of ticked ids, and
 * serves them to a view through Qt's list model interface. load() gathers the new rows aside
 * through the injected services, swaps them in within one model reset and then prunes the
 * selection. Deleting and renaming only call a service, so the rows stay as they are until the
 * next load(). The methods that change the selection end in selectionChanged(), which has the
 * check marks repainted and emits changed().
 */
#include "chat/conversationlistmodel.h"

#include "platform/log.h"

#include <QRegularExpression>
#include <QThread>

namespace quorlin::chat {

ConversationListModel::ConversationListModel(Services services, QObject *parent)
    : QAbstractListModel(parent), m_services(std::move(services))
{
}

std::optional<QString> ConversationListModel::cleanedReply(const std::optional<storage::Message> &newest)
{
    if (!newest)
        return std::nullopt;
    QString text = newest->content;
    if (newest->role == storage::MessageRole::assistant) {
        // The optional \s takes the space before a label along, so "Done [2]." becomes "Done."; a
        // "[2]" in a user's message stays.
        static const QRegularExpression marker(QStringLiteral("\\s?\\[\\d+\\]"));
        text.remove(marker);
    }
    // Each line feed becomes its own space, so a blank line between paragraphs leaves two spaces;
    // trimmed() touches only the ends.
    text.replace(u'\n', u' ');
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

void ConversationListModel::load()
{
    Q_ASSERT(QThread::currentThread() == thread());
    const QSet<QString> hidden = m_services.hiddenIds ? m_services.hiddenIds() : QSet<QString>{};
    // Without a loadAll service the list is empty and the load still counts as successful.
    auto read = m_services.loadAll ? m_services.loadAll()
                                   : Result<QList<storage::Conversation>, storage::DatabaseError>(QList<storage::Conversation>{});
    if (!read) {
        logWarning(QStringLiteral("Failed to load conversations: ") + read.error().description());
        // Only the first failure before any successful load is announced; a repeat would change
        // nothing the screen can read.
        if (!m_loadedOnce && !m_loadFailed) {
            m_loadFailed = true;
            Q_EMIT changed();
        }
        return;
    }
    QList<storage::Conversation> listed;
    QList<ConversationPreview> previews;
    for (const storage::Conversation &conversation : read.value()) {
        if (hidden.contains(conversation.id))
            continue;
        ConversationPreview preview;
        if (m_services.count)
            if (auto counted = m_services.count(conversation.id))
                preview.messageCount = counted.value();
        // The element at the front is taken as the newest message, so the service must put it
        // there.
        if (m_services.newest)
            if (auto newest = m_services.newest(conversation.id); newest && !newest.value().isEmpty())
                preview.lastReply = cleanedReply(newest.value().first());
        // Both lists grow together, so one row number means the same conversation in each;
        // preview() and data() rely on this.
        listed.append(conversation);
        previews.append(preview);
    }
    beginResetModel();
    m_conversations = listed;
    m_previews = previews;
    endResetModel();
    m_loadedOnce = true;
    m_loadFailed = false;
    // With A and B ticked and only B still listed, B alone stays ticked. Otherwise a hidden
    // conversation that came back would return already ticked.
    QSet<QString> kept;
    for (const storage::Conversation &conversation : std::as_const(m_conversations))
        if (m_selected.contains(conversation.id))
            kept.insert(conversation.id);
    m_selected = kept;
    Q_EMIT changed();
}

std::optional<ConversationPreview> ConversationListModel::preview(const QString &id) const
{
    for (qsizetype row = 0; row < m_conversations.size(); ++row)
        if (m_conversations[row].id == id)
            return m_previews[row];
    return std::nullopt;
}

bool ConversationListModel::allSelected() const
{
    // The loop below would call an empty list fully selected.
    if (m_conversations.isEmpty())
        return false;
    for (const storage::Conversation &conversation : m_conversations)
        if (!m_selected.contains(conversation.id))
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
    // remove() tells whether the id was ticked, so the id is inserted only when it was not.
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
        for (const storage::Conversation &conversation : std::as_const(m_conversations))
            m_selected.insert(conversation.id);
    }
    selectionChanged();
}

void ConversationListModel::deleteSelected()
{
    // Copies are gathered before the service runs, so the chosen conversations stay intact even if
    // the service leads to another load().
    QList<storage::Conversation> chosen;
    for (const storage::Conversation &conversation : std::as_const(m_conversations))
        if (m_selected.contains(conversation.id))
            chosen.append(conversation);
    if (!chosen.isEmpty() && m_services.deleteWithUndo)
        m_services.deleteWithUndo(chosen);
    // Selection mode ends even when nothing was ticked.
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
    // The model stores no generating state; announcing the role makes the view ask data(), which
    // calls isGenerating again.
    for (qsizetype row = 0; row < m_conversations.size(); ++row)
        if (m_conversations[row].id == conversationId)
            Q_EMIT dataChanged(index(int(row)), index(int(row)), {GeneratingRole});
}

void ConversationListModel::selectionChanged()
{
    // An empty list has no first or last index to announce, but changed() still goes out because
    // the mode may have switched.
    if (!m_conversations.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_conversations.size()) - 1), {CheckedRole});
    Q_EMIT changed();
}

int ConversationListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_conversations.size());
}

QVariant ConversationListModel::data(const QModelIndex &index, int role) const
{
    // Rejects stale or foreign indexes, which keeps the row within both lists below.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const storage::Conversation &conversation = m_conversations[index.row()];
    const ConversationPreview &preview = m_previews[index.row()];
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
        return m_services.isGenerating && m_services.isGenerating(conversation.id);
    case CheckedRole:
        return m_selected.contains(conversation.id);
    case IdRole:
        return conversation.id;
    default:
        return {};
    }
}

} // namespace quorlin::chat
