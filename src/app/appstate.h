#pragma once

#include "app/editwatcher.h"
#include "app/memosaves.h"
#include "app/modelstatus.h"
#include "app/notefolderstore.h"
#include "app/undoabledeletion.h"
#include "app/unsavededits.h"
#include "chat/chatattachment.h"
#include "chat/chatdrafts.h"
#include "platform/result.h"
#include "platform/serialstore.h"
#include "services/cancellationtoken.h"
#include "services/usagestats.h"
#include "storage/conversationrepository.h"
#include "storage/datalocations.h"
#include "storage/embeddingrepository.h"
#include "storage/messagerepository.h"
#include "storage/source.h"
#include "storage/sourcerepository.h"
#include "storage/wikirepository.h"

#include <QFuture>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace quorlin::chat {
class ChatEngineProtocol;
}
namespace quorlin::processing {
class ProcessingQueue;
}
namespace quorlin::search {
class EmbeddingService;
class VectorSearchEngine;
} // namespace quorlin::search
namespace quorlin::services {
class AccountDeletion;
class AuthController;
class PlanUsageLoader;
} // namespace quorlin::services
namespace quorlin::storage {
class AppDatabase;
}
namespace quorlin::wiki {
class WikiResynthesizer;
}

namespace quorlin::app {

class AnswerTask;

// Imports one attached file as a memo: copies it under the data root, saves the memo and wakes
// queue when there is one. The saved memo, or why the file could not be imported. Called on
// the answer's worker thread; must not wait for the GUI thread.
using AttachmentImport = std::function<Result<storage::Source, QString>(
    const QUrl &file, const std::shared_ptr<processing::ProcessingQueue> &queue)>;

using services::UsageRecorder;

// The last failed answer of a conversation, kept so that the chat view can show it and retry.
// A value; any thread.
struct ChatFailure {
    QString message;                         // the Korean text shown to the user
    QString query;                           // the question that failed
    QList<chat::ChatAttachment> attachments; // attachments already imported as memos
    QList<QUrl> attachmentURLs;              // attached files not imported yet
    std::optional<QString> userMessageId;    // the user message they still have to be linked to
    bool needsNewChat = false;               // the conversation has grown too long

    bool operator==(const ChatFailure &other) const = default;
};

// The running answer of one conversation: its cancellation token and the worker's future. Two
// handles are equal when they belong to the same start, whatever the future's state.
struct GenerationTask {
    quint64 id = 0;
    services::CancellationToken token;
    QFuture<void> future;

    bool operator==(const GenerationTask &other) const { return id == other.id; }
};

// The central state of the running application, created once by makeAppState() and handed to
// every window: the database with its repositories, the embedding service, the sign-in
// controller, the engines the start-up bootstrap makes later (null until then), the state of
// the on-device models and the per-conversation state of chat answers.
//
// Every observed field has a getter, a setter and a change signal that carries what changed:
// the engine, the value, or the conversation whose entry changed (one signal per such
// conversation). The setters of the value fields store an equal value silently; the four engine
// setters always announce, and setChatFailures() announces every conversation it had or has.
// Changes the answer flow makes in place always announce.
//
// Threads: GUI thread only (asserted). Background work comes back with a queued call before it
// reads or writes anything here.
class AppState : public QObject {
    Q_OBJECT

public:
    // Takes over the open database (whose queue every repository holds), the embedding service
    // (nothing loaded yet) and the sign-in controller; counts usage with recordUsage (the
    // program's counters; empty counts nothing), for itself and the engines made for it.
    AppState(std::unique_ptr<storage::AppDatabase> database, const storage::DataLocations &locations,
             std::unique_ptr<search::EmbeddingService> embeddingService,
             std::unique_ptr<services::AuthController> auth, UsageRecorder recordUsage = {},
             QObject *parent = nullptr);
    // Stops every running answer and waits for its worker, so that none outlives the database.
    ~AppState() override;
    AppState(const AppState &) = delete;
    AppState &operator=(const AppState &) = delete;

    // ---- Fixed for the life of the state ----
    const storage::DataLocations &locations() const { return m_locations; }
    storage::AppDatabase &database() const { return *m_database; }
    const storage::SourceRepository &sourceRepository() const { return m_sourceRepository; }
    const storage::EmbeddingRepository &embeddingRepository() const { return m_embeddingRepository; }
    search::EmbeddingService &embeddingService() const { return *m_embeddingService; }
    const storage::ConversationRepository &conversationRepository() const { return m_conversationRepository; }
    const storage::MessageRepository &messageRepository() const { return m_messageRepository; }
    const storage::WikiRepository &wikiRepository() const { return m_wikiRepository; }
    services::AuthController &auth() const { return *m_auth; }
    // The account page's plan usage and account deletion, over auth().
    services::PlanUsageLoader &planUsage() const { return *m_planUsage; }
    services::AccountDeletion &accountDeletion() const { return *m_accountDeletion; }
    // The one undoable deletion of the process, handed to the screens that delete.
    UndoableDeletion &undoableDeletion() const { return *m_undoableDeletion; }
    // The window's everyday reads and writes of the database that belong to no screen model
    // (starting a conversation, renaming and deleting conversations, a wiki page opened by id, a
    // drop on a tab strip), off the GUI thread in the order asked. Closed, cancelling, before
    // the database closes: a write asked still lands.
    platform::SerialStore &storage() const { return *m_storage; }
    // The one watcher of originals opened in another application.
    EditWatcher &editWatcher() const { return *m_editWatcher; }
    // The one store of memo folders; the start-up bootstrap starts it.
    NoteFolderStore &noteFolders() const { return *m_noteFolders; }
    // The one store of edits left unsaved by the memo and wiki pages.
    UnsavedEdits &unsavedEdits() const { return *m_unsavedEdits; }
    // The one store of the texts typed into memo pages, which outlives the pages.
    MemoSaves &memoSaves() const { return *m_memoSaves; }
    // The unsent questions of the chat views, per conversation, for the run of the program.
    chat::ChatDrafts &chatDrafts() const { return *m_chatDrafts; }

    // ---- Engines: null until the bootstrap (or the AI wiring) sets them; always announce ----
    const std::shared_ptr<processing::ProcessingQueue> &processingQueue() const;
    void setProcessingQueue(std::shared_ptr<processing::ProcessingQueue> queue);
    const std::shared_ptr<chat::ChatEngineProtocol> &chatEngine() const;
    void setChatEngine(std::shared_ptr<chat::ChatEngineProtocol> engine);
    const std::shared_ptr<search::VectorSearchEngine> &searchEngine() const;
    void setSearchEngine(std::shared_ptr<search::VectorSearchEngine> engine);
    const std::shared_ptr<wiki::WikiResynthesizer> &wikiResynthesizer() const;
    void setWikiResynthesizer(std::shared_ptr<wiki::WikiResynthesizer> resynthesizer);

    // ---- Values: an equal value is stored without a signal ----
    // Conversations whose answer is being produced.
    const QSet<QString> &pendingConversations() const;
    void setPendingConversations(const QSet<QString> &ids);
    // The on-device models, and why they failed (shown with the status).
    const ModelStatus &modelStatus() const;
    void setModelStatus(const ModelStatus &status);
    const std::optional<QString> &modelFailureReason() const;
    void setModelFailureReason(const std::optional<QString> &reason);
    // Why the processing queue stopped (it could not save a source's state), shown in the
    // sidebar's status line; none while it can.
    const std::optional<QString> &processingPause() const;
    void setProcessingPause(const std::optional<QString> &reason);
    // The answer text streamed so far, per conversation. A text that grows announces only what
    // was appended (answerTextAppended); any other change announces the whole text.
    const QMap<QString, QString> &streamingText() const;
    void setStreamingText(const QMap<QString, QString> &texts);
    // The running answer, per conversation.
    const QMap<QString, GenerationTask> &generationTasks() const;
    void setGenerationTasks(const QMap<QString, GenerationTask> &tasks);
    // The onboarding sheet is shown.
    bool isOnboardingPresented() const;
    void setOnboardingPresented(bool presented);

    // ---- Always announces ----
    // The last failed answer, per conversation.
    const QMap<QString, ChatFailure> &chatFailures() const;
    void setChatFailures(const QMap<QString, ChatFailure> &failures);

    // ---- Chat answers ----
    // How attached files become memos (FileImporter by default) and how usage is counted
    // (the constructor's recorder by default); tests give their own before the first answer.
    void setAttachmentImport(AttachmentImport importFile);
    void setUsageRecorder(UsageRecorder recordUsage);
    const UsageRecorder &usageRecorder() const { return m_recordUsage; }

    // Starts the answer to question in conversationId, right after the chat view saved the
    // user's message (userMessageId) with its attached files: clears the conversation's failure,
    // marks it pending with an empty streamed text, gives a conversation still titled "새 대화"
    // the question's first 40 characters ("conversationRenamed"), and runs the answer on a
    // worker. Refused, with one log line, while the conversation already has an answer pending.
    // Every started answer ends with one "chatResponseCompleted".
    void startAnswer(const QString &question, const QString &conversationId,
                     const QList<QUrl> &attachmentURLs, const std::optional<QString> &userMessageId);
    // Asks query again with what the conversation's recorded failure kept (its attachments,
    // files still to import and user message); refused like startAnswer while pending.
    void retryAnswer(const QString &conversationId, const QString &query);
    // Cancels the conversation's running answer, which then stores what was shown so far (with
    // the stop mark) and finishes. Does nothing without one.
    void stopAnswer(const QString &conversationId);

Q_SIGNALS:
    void processingQueueChanged(const std::shared_ptr<processing::ProcessingQueue> &queue);
    void chatEngineChanged(const std::shared_ptr<chat::ChatEngineProtocol> &engine);
    void searchEngineChanged(const std::shared_ptr<search::VectorSearchEngine> &engine);
    void wikiResynthesizerChanged(const std::shared_ptr<wiki::WikiResynthesizer> &resynthesizer);
    // conversationId started or stopped being answered.
    void pendingConversationsChanged(const QString &conversationId);
    void modelStatusChanged(const ModelStatus &status);
    void modelFailureReasonChanged(const std::optional<QString> &reason);
    void processingPauseChanged(const std::optional<QString> &reason);
    // The streamed answer of conversationId grew by text.
    void answerTextAppended(const QString &conversationId, const QString &text);
    // The streamed answer of conversationId was replaced (started, ended or set anew) by text.
    void answerTextReplaced(const QString &conversationId, const QString &text);
    void generationTasksChanged(const QString &conversationId);
    void onboardingPresentedChanged(bool presented);
    void chatFailuresChanged(const QString &conversationId);

private:
    friend class AnswerTask;

    void beginAnswer(const QString &question, const QString &conversationId,
                     const QList<chat::ChatAttachment> &attachments,
                     const QList<QUrl> &attachmentURLs, const std::optional<QString> &userMessageId);
    // The steps an answer task takes on this thread; each does nothing unless the task (by id)
    // still owns the conversation's handle, so a late call never revives a finished answer.
    bool ownsAnswer(const QString &conversationId, quint64 taskId) const;
    void appendAnswerText(const QString &conversationId, quint64 taskId, const QString &text);
    void recordChatFailure(const QString &conversationId, quint64 taskId, const ChatFailure &failure);
    void finishAnswer(const QString &conversationId, quint64 taskId);

    // Declared first so that it is destroyed last: every repository holds its queue.
    std::unique_ptr<storage::AppDatabase> m_database;
    storage::DataLocations m_locations;
    storage::SourceRepository m_sourceRepository;
    storage::EmbeddingRepository m_embeddingRepository;
    std::unique_ptr<search::EmbeddingService> m_embeddingService;
    storage::ConversationRepository m_conversationRepository;
    storage::MessageRepository m_messageRepository;
    storage::WikiRepository m_wikiRepository;
    std::shared_ptr<processing::ProcessingQueue> m_processingQueue;
    std::shared_ptr<chat::ChatEngineProtocol> m_chatEngine;
    std::shared_ptr<search::VectorSearchEngine> m_searchEngine;
    std::shared_ptr<wiki::WikiResynthesizer> m_wikiResynthesizer;
    QSet<QString> m_pendingConversations;
    ModelStatus m_modelStatus;
    std::optional<QString> m_modelFailureReason;
    std::optional<QString> m_processingPause;
    QMap<QString, QString> m_streamingText;
    QMap<QString, GenerationTask> m_generationTasks;
    // The answers' workers. An answer holds its thread for as long as it streams: in Qt's global
    // pool, which the raster painter splits large fills over, that left the painter waiting for
    // a thread (with one core, for the whole answer), and in the work pool it would hold up the
    // screens' reads.
    QThreadPool m_answerPool;
    std::unique_ptr<services::AuthController> m_auth;
    std::unique_ptr<services::PlanUsageLoader> m_planUsage;
    std::unique_ptr<services::AccountDeletion> m_accountDeletion;
    bool m_isOnboardingPresented = false;
    QMap<QString, ChatFailure> m_chatFailures;
    AttachmentImport m_importFile;
    UsageRecorder m_recordUsage;
    quint64 m_lastTaskId = 0;
    std::unique_ptr<UndoableDeletion> m_undoableDeletion = std::make_unique<UndoableDeletion>();
    std::unique_ptr<EditWatcher> m_editWatcher = std::make_unique<EditWatcher>();
    std::unique_ptr<UnsavedEdits> m_unsavedEdits = std::make_unique<UnsavedEdits>();
    std::unique_ptr<MemoSaves> m_memoSaves; // made with the state, over its repository
    // Last, so that it (and its refresh worker) is gone before the database closes.
    std::unique_ptr<chat::ChatDrafts> m_chatDrafts = std::make_unique<chat::ChatDrafts>();
    std::unique_ptr<NoteFolderStore> m_noteFolders = std::make_unique<NoteFolderStore>(m_sourceRepository);
    std::unique_ptr<platform::SerialStore> m_storage = std::make_unique<platform::SerialStore>();
};

} // namespace quorlin::app
