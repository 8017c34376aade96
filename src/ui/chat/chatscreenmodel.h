#pragma once

#include "chat/answermarkers.h"

#include "chat/chatreference.h"
#include "platform/result.h"
#include "platform/serialstore.h"
#include "storage/databaseerror.h"
#include "storage/message.h"
#include "storage/source.h"
#include "storage/wiki.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace quorlin::chat {
class ChatDrafts;
}

namespace quorlin::ui::chat {

// The screen of one conversation, without widgets: its stored messages with their resolved
// references, the question box's text and files (kept in the drafts), sending a question, and
// what the end of the list shows, read from the answer state the services report.
//
// What the end of the list shows, taken in this order:
//   pending (or a sent question being stored) → the streaming answer; no failure row, no bar
//   settling (the answer ended, the read that brings its stored reply is not back)
//                                        → the streaming answer as it last was
//   loading (no read of the messages back yet) → nothing: neither rows nor the empty state
//   no messages                          → the empty state
//   last message the user's              → the failure row (failedQuestion()); the bar when the
//                                          recorded failure needs a new chat
//   last message the assistant's         → nothing; the bar when it is the too-long notice
// A send shows the question at once and makes the conversation pending; the answer starts once
// the question is stored. The end of the answer posts "chatResponseCompleted", on which the
// owner's relay has the messages read again.
//
// Threads: GUI thread only (asserted). The messages are read, the references resolved and the
// questions stored on the model's own storage thread, one call at a time in the order asked;
// their results come back on the GUI thread. The destructor never waits for that work: the
// storage thread goes on alone (a read not begun by then reads nothing), and a question being
// stored is stored all the same and starts its answer through Services::answerContext.
class ChatScreenModel : public QObject {
    Q_OBJECT

public:
    static const QString attachmentNoteOpener;  // "\n\n(붙인 파일: "
    static const QString tooLongNotice;         // "⚠️ 대화가 너무 길어졌어요."
    static const QString saveFailedTitle;       // "보내지 못했어요"
    static const QString saveFailedMessage;     // "질문을 저장하지 못했어요. 다시 보내 주세요."

    // The recorded failure of the conversation's last answer.
    struct Failure {
        QString message; // begins with "⚠️ "
        QString query;
        bool needsNewChat = false;
        bool operator==(const Failure &) const = default;
    };

    // A question another screen left for this conversation, with its files.
    struct PendingQuestion {
        QString question;
        QList<QUrl> attachments;
    };

    // Everything the screen reads and calls outside itself. Lookups return none for a failed
    // read as for a missing record.
    struct Services {
        // The storage: called on the model's storage thread, never on the GUI thread.
        std::function<Result<QList<storage::Message>, storage::DatabaseError>(const QString &conversationId)> loadMessages;
        std::function<Result<void, storage::DatabaseError>(const storage::Message &)> saveMessage;
        std::function<std::optional<storage::Source>(const QString &id)> findSource;
        std::function<std::optional<storage::Wiki>(const QString &id)> findWiki;
        // The rest on the GUI thread.
        std::function<bool(const QString &conversationId)> isPending;
        std::function<QString(const QString &conversationId)> streamingText;
        std::function<std::optional<Failure>(const QString &conversationId)> failure;
        std::function<void(const QString &question, const QString &conversationId,
                           const QList<QUrl> &attachments, const QString &userMessageId)> startAnswer;
        std::function<void(const QString &conversationId)> stopAnswer;
        std::function<void(const QString &conversationId, const QString &question)> retryAnswer;
        // Takes (and clears) the question left for this conversation; none when there is none
        // or it was left for another one.
        std::function<std::optional<PendingQuestion>(const QString &conversationId)> takePendingQuestion;
        // Counts one asked question (the program's counter skips it in tests).
        std::function<void()> recordQuestion;
        // A new conversation in the screen's place (the pane's handler).
        std::function<void()> requestNewChat;
        // The current time; empty means the system clock.
        std::function<QDateTime()> now;
        // Where startAnswer is called for a question whose write comes back after the screen
        // went (posted to it, on its thread). It must outlive the screen's storage work: its
        // owner waits for platform::SerialStore::waitForDetached() before it goes. None: such a
        // question is stored and starts no answer.
        QObject *answerContext = nullptr;
    };

    struct Setup {
        QString conversationId;
        Services services;
        quorlin::chat::ChatDrafts *drafts = nullptr; // not owned; outlives the model
        std::function<void(const storage::Source &)> onOpenSource; // may be empty
        std::function<void(const storage::Wiki &)> onOpenWiki;     // may be empty
    };

    explicit ChatScreenModel(Setup setup, QObject *parent = nullptr);
    ~ChatScreenModel() override;

    const QString &conversationId() const { return m_setup.conversationId; }
    const Services &services() const { return m_setup.services; }
    const QList<storage::Message> &messages() const { return m_messages; }
    // The references resolved for a message at its last load; empty when none.
    QList<quorlin::chat::ChatReference> references(const QString &messageId) const { return m_refCache.value(messageId); }
    // The memos and pages the references named, as read when they were resolved; none for an
    // id no reference resolved. For the rows' pictures and previews, which must not read the
    // database on the GUI thread.
    std::optional<storage::Source> resolvedSource(const QString &id) const;
    std::optional<storage::Wiki> resolvedWiki(const QString &id) const;
    // True once a read of the messages has come back (a failed one does not count).
    bool hasLoaded() const { return m_loaded; }
    // While a read, a write or a lookup runs on the storage thread or waits for it.
    bool isWorking() const { return m_storage.isWorking(); }
    const QString &inputText() const { return m_inputText; }
    const QList<QUrl> &attachments() const { return m_attachments; }
    const std::optional<QString> &actionError() const { return m_actionError; }

    // ---- Derived from the answer state, read each time ----
    // The answer is being produced, or a question sent from here is being stored.
    bool isPending() const;
    // The answer ended and the read that brings its stored reply is not back: the end of the
    // list still shows the answer as it was streamed, not the question as unanswered.
    bool isSettling() const { return m_settlingUntil > 0; }
    QString currentStreamingText() const;
    std::optional<Failure> currentFailure() const;
    // The question of the failure row, when it shows.
    std::optional<QString> failedQuestion() const;
    // Whether the new-conversation bar shows.
    bool isConversationTooLong() const;
    // The empty state shows instead of the list: only once a read said there are no messages.
    bool showsEmptyState() const { return m_loaded && m_messages.isEmpty() && !isPending() && !isSettling(); }
    // The failure row's text: the failure's message without a leading "⚠️ ", else the generic one.
    QString failureText() const;

    // ---- Operations ----
    // On every show: reads the messages, restores the draft (text and files each only into an
    // empty field) and takes a question left for this conversation: sent at once, or, while an
    // answer is still pending, added to the box so nothing is lost.
    void prepare();
    // Reads the messages and resolves their references (on the storage thread); a failed read
    // logs "[Quorlin] Failed to load messages: " and keeps what was shown.
    void loadMessages();
    // The box's edits; each rewrites the conversation's draft.
    void setInputText(const QString &text);
    void setAttachments(const QList<QUrl> &attachments);
    // The box's send: empties the text and sends it.
    void submitInput();
    // Shows the trimmed question as the user's message (with the note of its non-image files),
    // pending, stores it and then starts the answer. A blank question does nothing; a failed
    // save takes the message away, logs "[Quorlin] Failed to save user message: ", sets
    // actionError and puts the trimmed text and the files back (before anything typed meanwhile).
    void send(const QString &question);
    void stopAnswer();
    void retry(const QString &question);
    void requestNewChat();
    // The owner's relay of an answer that ended or had its files linked: reloads when
    // conversationIds name this conversation.
    void reloadIfMine(const QStringList &conversationIds);
    // Dropped files join the attachments (ChatAttachmentChips::add); whether the drop was taken.
    bool acceptDrop(const QList<QUrl> &urls);
    // Fetches the reference's memo or page (on the storage thread) and hands it to its callback;
    // nothing when missing.
    void openReference(const quorlin::chat::ChatReference &reference);
    void clearActionError();
    // The owner's relay of the answer state's change signals. When the conversation stops being
    // pending the messages are read at once (the stored answer is there already, while the
    // "chatResponseCompleted" that also reloads comes a turn later), and the screen settles
    // until that read is back, so the question never shows as unanswered in between.
    void notifyAnswerStateChanged();
    // The owner's relay of a piece streamed into this conversation's answer.
    void notifyAnswerAppended(const QString &text);

    // ---- Pure rules ----
    // "\n\n(붙인 파일: a.pdf, b)" naming the files that are not images, in order; empty when none.
    static QString attachmentNote(const QList<QUrl> &files);
    // The stored content without its attachment note (cut at the last opener).
    static QString questionText(const QString &content);
    // The streamed text as shown: markers stripped, and "**" closed when the last line opened one.
    static QString streamingDisplayText(const QString &streamed);
    // The references a stored list names, in order: "wiki:<id>", "memo:<id>" or a bare memo id;
    // unknown records (and empty pieces) left out.
    static QList<quorlin::chat::ChatReference> resolveReferences(
        const QString &sourceIds, const std::function<std::optional<storage::Source>(const QString &)> &findSource,
        const std::function<std::optional<storage::Wiki>(const QString &)> &findWiki);

Q_SIGNALS:
    // The message list was read again or grew by a sent question.
    void messagesChanged();
    // A question sent from this screen was stored and shows as the last message (just after
    // its messagesChanged).
    void questionSent();
    // The model itself changed the box's text or files (restore, send, put back).
    void inputChanged();
    void actionErrorChanged();
    // The pending or settling state, the failure or the whole streamed text may have changed.
    void answerStateChanged();
    // The streamed answer grew by text; nothing else changed.
    void answerAppended(const QString &text);

private:
    // What one load brought from the storage thread.
    struct Loaded {
        std::optional<QList<storage::Message>> messages; // none: the read failed
        QString error;
        QHash<QString, QList<quorlin::chat::ChatReference>> references; // by message id
        QHash<QString, storage::Source> sources;
        QHash<QString, storage::Wiki> wikis;
    };
    static Loaded readMessages(const Services &services, const QString &conversationId);
    void showLoaded(const Loaded &loaded);
    void stored(const storage::Message &message, const QString &question, const QList<QUrl> &files,
                const Result<void, storage::DatabaseError> &saved);
    void storeDraft();
    QDateTime now() const;
    // Runs work on the storage thread, then done(result) on the GUI thread unless the model is
    // gone by then.
    template <typename Work, typename Done>
    void onStorage(Work work, Done done);

    Setup m_setup;
    QList<storage::Message> m_messages;
    // A question sent from here whose write is not back; it stays listed across reads.
    struct Storing {
        storage::Message message;
        QString question; // as asked: trimmed, without the attachment note
        QList<QUrl> files;
        // Set by the write, on the storage thread; read there by what the destructor leaves.
        std::shared_ptr<bool> saved = std::make_shared<bool>(false);
    };
    QList<Storing> m_storing;
    QHash<QString, QList<quorlin::chat::ChatReference>> m_refCache;
    QHash<QString, storage::Source> m_sources; // what the references resolved to, by id
    QHash<QString, storage::Wiki> m_wikis;
    QString m_inputText;
    QList<QUrl> m_attachments;
    std::optional<QString> m_actionError;
    bool m_wasPending = false;
    bool m_loaded = false;
    quint64 m_loadsAsked = 0;
    // The load that ends the settling (the first one asked after the answer ended); 0 when not
    // settling.
    quint64 m_settlingUntil = 0;
    std::shared_ptr<std::atomic<bool>> m_closing = std::make_shared<std::atomic<bool>>(false);
    platform::SerialStore m_storage; // the screen's reads and writes in the order asked
};

// ChatScreenModel::streamingDisplayText of an answer that grows, costing about what each piece
// adds (see StreamedMarkerStripper). One per streamed answer shown; GUI thread.
class StreamingDisplayText {
public:
    QString of(const QString &streamed);

private:
    quorlin::chat::StreamedMarkerStripper m_strip;
    // The "**" on the last line of the settled cleaning, counted when it had m_counted characters.
    qsizetype m_counted = -1;
    qsizetype m_settledMarks = 0;
};

} // namespace quorlin::ui::chat
