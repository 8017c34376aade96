/*
 * Connects the chat screen and the conversation list to the application state in two directions.
 * The services functions give each model callbacks for pulling data and issuing commands; the
 * relay functions push change notices from the state and from the stored-changes hub back into the
 * model. Stored messages, memos, wiki pages and overviews are read through captured queue pointers
 * or repository copies, whereas live answer state is looked up in the state on each call. The
 * relays use the model as the connection's receiver, so Qt drops the connections when the model is
 * destroyed.
 */
#include "ui/window/routing/chatscreenservices.h"

#include "app/appstate.h"
#include "app/rowactions.h"
#include "app/undoabledeletion.h"
#include "platform/eventnames.h"
#include "platform/storedchanges.h"
#include "storage/appdatabase.h"
#include "storage/conversationrepository.h"
#include "storage/databasequeue.h"
#include "storage/messagerepository.h"
#include "storage/sourcerepository.h"
#include "storage/wikirepository.h"

#include <QPointer>

namespace quorlin::ui::window {

using app::AppState;
using chat::ChatScreenModel;

ChatScreenModel::Services chatScreenServices(AppState &state)
{
    ChatScreenModel::Services services;
    // The state outlives every window and screen of the program; tests keep it for the view's life.
    AppState *s = &state;
    // The storage calls run on the screen's storage thread: they hold the repository and the
    // queue, never the state, which is the GUI thread's.
    const storage::MessageRepository messages = state.messageRepository();
    storage::DatabaseQueue *queue = &state.database().dbQueue();
    // The repository is captured by value, so the function does not depend on the local above or
    // reach back into the state.
    services.loadMessages = [messages](const QString &id) { return messages.messages(id); };
    services.saveMessage = [queue](const storage::Message &message) {
        return queue->write([&](storage::SqlConnection &db) { message.save(db); });
    };
    // A failed read and a missing memo both come back as no value, so the caller cannot tell them
    // apart. findWiki below behaves the same way.
    services.findSource = [queue](const QString &id) -> std::optional<storage::Source> {
        const auto read = queue->read([&](storage::SqlConnection &db) { return storage::SourceRepository::source(db, id); });
        return read.ok() ? read.value() : std::nullopt;
    };
    services.findWiki = [queue](const QString &id) -> std::optional<storage::Wiki> {
        const auto read = queue->read([&](storage::SqlConnection &db) { return storage::WikiRepository::wiki(db, id); });
        return read.ok() ? read.value() : std::nullopt;
    };
    services.isPending = [s](const QString &id) { return s->pendingConversations().contains(id); };
    // An id without streamed text yields the container's default value, so callers need not check
    // for an entry first.
    services.streamingText = [s](const QString &id) { return s->streamingText().value(id); };
    // No value means that no failure is recorded for this conversation. Otherwise the fields are
    // copied into the model's own type, so the result does not depend on the state's entry staying
    // in place.
    services.failure = [s](const QString &id) -> std::optional<ChatScreenModel::Failure> {
        const auto found = s->chatFailures().constFind(id);
        if (found == s->chatFailures().constEnd())
            return std::nullopt;
        return ChatScreenModel::Failure{found->message, found->query, found->needsNewChat};
    };
    services.startAnswer = [s](const QString &question, const QString &id, const QList<QUrl> &files,
                               const QString &messageId) { s->startAnswer(question, id, files, messageId); };
    // The state waits for the screens' storage work before it goes, so a question stored after
    // its screen went still starts its answer.
    services.answerContext = s;
    services.stopAnswer = [s](const QString &id) { s->stopAnswer(id); };
    services.retryAnswer = [s](const QString &id, const QString &question) { s->retryAnswer(id, question); };
    services.recordQuestion = [s] {
        // Checked on each call and not when the services are built, because the recorder may be
        // unset; the question then goes uncounted.
        if (s->usageRecorder())
            s->usageRecorder()(services::UsageStats::Event::question);
    };
    return services;
}

// Call this once per model: a second call would add a second set of connections, and appended text
// would then be delivered twice.
void relayAnswerState(AppState &state, ChatScreenModel &model)
{
    // The id is compared when the notice arrives, not when the connection is made, so the filter
    // follows the conversation the model holds at that moment.
    const auto stateChanged = [&model](const QString &conversationId) {
        if (conversationId == model.conversationId())
            model.notifyAnswerStateChanged();
    };
    for (const auto signal : {&AppState::pendingConversationsChanged, &AppState::chatFailuresChanged})
        QObject::connect(&state, signal, &model, stateChanged);
    QObject::connect(&state, &AppState::answerTextReplaced, &model, stateChanged);
    auto &changes = platform::StoredChanges::instance();
    // These notices go straight to reloadIfMine without the id filter above, so that slot has to
    // decide whether they concern the model.
    for (const auto signal : {&platform::StoredChanges::answersCompleted, &platform::StoredChanges::attachmentsLinked})
        QObject::connect(&changes, signal, &model, &ChatScreenModel::reloadIfMine);
    // Appended text carries just the new piece on to the model, while replaced text, connected
    // above, goes through the general state notice without its text.
    QObject::connect(&state, &AppState::answerTextAppended, &model,
                     [&model](const QString &conversationId, const QString &text) {
                         if (conversationId == model.conversationId())
                             model.notifyAnswerAppended(text);
                     });
}

// Only loadAll is free of the state. The other functions dereference it when called, so they must
// stay on the GUI thread.
chat::ConversationListModel::Services conversationListServices(AppState &state)
{
    AppState *s = &state;
    chat::ConversationListModel::Services services;
    // A copy of the repository: the read runs on the model's worker, away from the state.
    services.loadAll = [conversations = s->conversationRepository()] { return conversations.overviews(); };
    services.hiddenIds = [s] { return s->undoableDeletion().hiddenConversationIds(); };
    services.isGenerating = [s](const QString &id) { return s->pendingConversations().contains(id); };
    services.deleteWithUndo = [s](const QList<storage::Conversation> &doomed) { app::deleteConversationsWithUndo(doomed, *s); };
    services.rename = [s](const storage::Conversation &conversation, const QString &title) {
        app::renameConversation(conversation, title, *s);
    };
    return services;
}

void relayConversationListEvents(AppState &state, chat::ConversationListModel &model)
{
    auto &changes = platform::StoredChanges::instance();
    // The lambda ignores what the signal carries: any completed answer or rename reloads the whole
    // list, whichever conversation it names.
    for (const auto signal : {&platform::StoredChanges::answersCompleted, &platform::StoredChanges::conversationsRenamed})
        QObject::connect(&changes, signal, &model, [&model] { model.load(); });
    QObject::connect(&changes, &platform::StoredChanges::pendingDeletionsChanged, &model,
                     [&model] { model.load(); });
    // Connected signal to signal, so a change in the pending answers triggers no database read.
    QObject::connect(&state, &AppState::pendingConversationsChanged, &model,
                     &chat::ConversationListModel::generatingChanged);
}

} // namespace quorlin::ui::window
