#pragma once

#include "app/appstate.h"
#include "chat/chatattachment.h"
#include "platform/result.h"
#include "services/cancellationtoken.h"
#include "services/usagestats.h"
#include "storage/source.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace quorlin::storage {
class DatabaseQueue;
}

namespace quorlin::app {

// The title a question gives before the engine names the conversation: its first 40
// characters as the user sees them.
QString fallbackTitle(const QString &question);

// One chat answer from the saved question to the stored reply: gives a new conversation its
// first title, imports and links the attached files, prepares and streams the answer through the
// chat engine, stores it with the ids of the memos and wiki pages it used, titles the
// conversation and finishes; or stops with the text shown so far, or records a failure the user
// can retry. Everything the state shows changes through toState, a call queued on the GUI thread
// that is dropped when the state is gone; the state's side checks that the task still owns its
// conversation before each change.
//
// Threads: made on the GUI thread, run() once on a worker thread; never waits for the GUI
// thread, so the state may wait for it.
class AnswerTask {
public:
    using ToState = std::function<void(std::function<void(AppState &)>)>;

    struct Input {
        quint64 id = 0; // the handle's id in AppState::generationTasks
        QString question;
        QString conversationId;
        QList<chat::ChatAttachment> attachments; // already imported (a retry after a failure)
        QList<QUrl> attachmentURLs;              // still to import
        std::optional<QString> userMessageId;    // their files are linked to this message
        std::shared_ptr<chat::ChatEngineProtocol> engine; // null: no AI yet
        std::shared_ptr<processing::ProcessingQueue> processingQueue;
        AttachmentImport importFile;
        UsageRecorder recordUsage;
        storage::DatabaseQueue *dbQueue = nullptr;
        QString dataRoot;
        services::CancellationToken token;
    };

    AnswerTask(Input input, ToState toState);

    void run();

private:
    // A conversation still called "새 대화" takes its question's fallbackTitle at once, before
    // the answer; the list is told once it is stored. The reply's end may name it better.
    void giveFirstTitle();
    // The imported files as memos linked to the user message; the kept ones join the
    // attachments.
    void importAttachments();
    // A stop when the task was cancelled or the error is a cancellation; otherwise a failure.
    void endWithError(const QuorlinError &error, bool isCancellation);
    // Stores the reply, titles the conversation and finishes.
    void saveAndFinish(const QString &text, const std::optional<QString> &sourceIds);
    void retitle(const QString &storedText);
    void recordFailure(ChatFailure failure);
    void finish();

    Input m_in;
    ToState m_toState;
    QString m_shown; // the text handed to the state so far, as streamingText holds it
};

} // namespace quorlin::app
