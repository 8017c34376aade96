#pragma once

#include "platform/rangedlistmodel.h"
#include "platform/result.h"
#include "platform/serialstore.h"
#include "storage/conversation.h"
#include "storage/conversationrepository.h"
#include "storage/databaseerror.h"
#include "storage/message.h"

#include <QList>
#include <QSet>

#include <functional>
#include <optional>

namespace quorlin::ui::chat {

// What a conversation's row shows under its title: its newest message cleaned into one line
// (none without a message, after a failed read, or when nothing is left) and its number of
// messages (0 when counting failed).
struct ConversationPreview {
    std::optional<QString> lastReply;
    qint64 messageCount = 0;

    bool operator==(const ConversationPreview &) const = default;
};

// One listed conversation and its preview.
struct ConversationListRow {
    storage::Conversation conversation;
    ConversationPreview preview;

    bool operator==(const ConversationListRow &) const = default;
};

// The list of every conversation ("전체 대화"), newest first, without those whose deletion can
// still be undone, each with its preview; and the selection mode in which several are ticked and
// deleted at once. The list is read by load(), which the screen runs each time it is shown and
// on "chatResponseCompleted", "pendingDeletionsChanged" and "conversationRenamed": one read of
// the conversations with their counts and newest messages, off the GUI thread, shown as ranges
// against what is listed (rows gone removed, new ones inserted, one that moved up moved, one
// that changed in place changed), never a reset.
//
// States of the list: loading (no read back yet: neither rows nor "no conversations") → loaded
// (rows, or none) or failed (the first reads failed; loadFailed() tells the screen to say so).
// A failed read logs "[Quorlin] Failed to load conversations: " and keeps what was listed.
//
// States of the mode: normal ⇄ selecting ("선택" / "선택 취소"; a confirmed bulk deletion ends it).
// The selection keeps only listed ids after every load.
//
// Threads: GUI thread only (asserted); the reads run on the model's own worker thread, one at a
// time (a load asked for meanwhile runs once the read is in). The model never waits for a read
// when it goes (one may wait on another program's lock): the read goes on alone and nothing
// comes back, so what Services::loadAll uses must outlive it (its owner waits for
// platform::SerialStore::waitForDetached() before releasing that).
class ConversationListModel : public platform::RangedListModel<ConversationListRow> {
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
        // Every conversation, newest updated first, with its count and newest message: one read.
        // Called on the model's worker thread.
        std::function<Result<QList<storage::ConversationOverview>, storage::DatabaseError>()> loadAll;
        // The rest on the GUI thread.
        std::function<QSet<QString>()> hiddenIds;
        std::function<bool(const QString &conversationId)> isGenerating;
        std::function<void(const QList<storage::Conversation> &)> deleteWithUndo;
        std::function<void(const storage::Conversation &, const QString &title)> rename;
    };

    explicit ConversationListModel(Services services, QObject *parent = nullptr);
    ~ConversationListModel() override;

    // The cleaning rule of a row's preview line: an answer loses every "\s?\[\d+\]" and is
    // trimmed; then every line feed becomes a space and the text is trimmed; empty gives none.
    static std::optional<QString> cleanedReply(const std::optional<storage::Message> &newest);

    // Reads the list again (off the GUI thread); the ranges follow when the read is in.
    void load();
    // True once a read has come back with rows or none; a failed read does not count.
    bool hasLoaded() const { return m_loadedOnce; }
    // While a read runs (or one is due after it).
    bool isReading() const { return m_reading; }
    // No read has come back yet: the screen shows neither rows nor the empty state.
    bool isLoading() const { return !m_loadedOnce && !m_loadFailed; }
    bool loadFailed() const { return m_loadFailed; }
    QList<storage::Conversation> conversations() const;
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

    QVariant data(const QModelIndex &index, int role) const override;

Q_SIGNALS:
    // The list, the mode or the selection changed (the header and the bar follow).
    void changed();

private:
    struct Read {
        std::optional<QList<ConversationListRow>> rows; // none: the read failed
        QString error;
    };
    static Read readRows(const Services &services);
    void showRead(const Read &read);
    void selectionChanged();

    Services m_services;
    QSet<QString> m_selected;
    bool m_selecting = false;
    bool m_loadFailed = false;
    bool m_loadedOnce = false;
    bool m_reading = false;
    bool m_readAgain = false;
    platform::SerialStore m_storage; // the list's reads, in the order asked; detached when it goes
};

} // namespace quorlin::ui::chat
