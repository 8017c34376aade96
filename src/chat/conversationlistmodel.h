#pragma once

#include "platform/result.h"
#include "storage/conversation.h"
#include "storage/databaseerror.h"
#include "storage/message.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>

#include <functional>
#include <optional>

namespace quorlin::chat {

// What a conversation's row shows under its title: its newest message cleaned into one line
// (none without a message, after a failed read, or when nothing is left) and its number of
// messages (0 when counting failed).
struct ConversationPreview {
    std::optional<QString> lastReply;
    qint64 messageCount = 0;

    bool operator==(const ConversationPreview &) const = default;
};

// The list of every conversation ("전체 대화"), newest first, without those whose deletion can
// still be undone, each with its preview; and the selection mode in which several are ticked and
// deleted at once. The list is read in full by load(), which the screen runs each time it is
// shown and on "chatResponseCompleted", "pendingDeletionsChanged" and "conversationRenamed". A
// failed read logs "[Quorlin] Failed to load conversations: " and keeps what was listed; before
// any load succeeds, loadFailed() tells the screen to say so instead of "no conversations".
//
// States: normal ⇄ selecting ("선택" / "선택 취소"; a confirmed bulk deletion ends it). The
// selection keeps only listed ids after every load.
//
// GUI thread only (asserted).
class ConversationListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        TitleRole = Qt::UserRole + 1,
        ReplyRole,        // QString, empty for none
        MessageCountRole, // qint64
        UpdatedAtRole,    // QDateTime
        GeneratingRole,   // bool
        CheckedRole,      // bool
        IdRole,
    };

    struct Services {
        std::function<Result<QList<storage::Conversation>, storage::DatabaseError>()> loadAll;
        std::function<Result<qint64, storage::DatabaseError>(const QString &conversationId)> count;
        std::function<Result<QList<storage::Message>, storage::DatabaseError>(const QString &conversationId)> newest;
        std::function<QSet<QString>()> hiddenIds;
        std::function<bool(const QString &conversationId)> isGenerating;
        std::function<void(const QList<storage::Conversation> &)> deleteWithUndo;
        std::function<void(const storage::Conversation &, const QString &title)> rename;
    };

    explicit ConversationListModel(Services services, QObject *parent = nullptr);

    // The cleaning rule of a row's preview line: an answer loses every "\s?\[\d+\]" and is
    // trimmed; then every line feed becomes a space and the text is trimmed; empty gives none.
    static std::optional<QString> cleanedReply(const std::optional<storage::Message> &newest);

    void load();
    bool loadFailed() const { return m_loadFailed; }
    const QList<storage::Conversation> &conversations() const { return m_conversations; }
    std::optional<ConversationPreview> preview(const QString &id) const;

    bool isSelecting() const { return m_selecting; }
    const QSet<QString> &selectedIds() const { return m_selected; }
    bool allSelected() const;
    void enterSelectionMode();
    void exitSelectionMode();
    void toggleSelection(const QString &id);
    void toggleSelectAll();
    // Deletes the ticked conversations (in list order) with undo, then leaves selection mode.
    void deleteSelected();
    void deleteOne(const storage::Conversation &conversation);
    void rename(const storage::Conversation &conversation, const QString &title);
    // Repaints the spinner of conversationId, which started or stopped being answered.
    void generatingChanged(const QString &conversationId);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

Q_SIGNALS:
    // The list, the mode or the selection changed (the header and the bar follow).
    void changed();

private:
    void selectionChanged();

    Services m_services;
    QList<storage::Conversation> m_conversations;
    QList<ConversationPreview> m_previews; // by row, beside m_conversations
    QSet<QString> m_selected;
    bool m_selecting = false;
    bool m_loadFailed = false;
    bool m_loadedOnce = false;
};

} // namespace quorlin::chat
