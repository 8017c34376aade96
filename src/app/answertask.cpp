/*
 * Carries one chat question through to its end: a provisional title, the attachments' import, the
 * streamed answer, then the stored message and the final title. run() drives these steps in order,
 * and each way out of it ends in exactly one of finish() or recordFailure(), which closes the
 * answer in AppState. AppState is reached only through closures given to m_toState, and these
 * carry copies of the ids and texts they need, not the task itself. m_shown gathers what was
 * displayed, so that a stopped answer can still be saved.
 */
#include "app/answertask.h"

#include "app/chatfailuretext.h"
#include "chat/answermarkers.h"
#include "chat/chatengineprotocol.h"
#include "chat/chatreference.h"
#include "chat/chatstarter.h"
#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "platform/graphemes.h"
#include "platform/log.h"
#include "storage/conversationrepository.h"
#include "storage/messagerepository.h"

#include <QUuid>

namespace quorlin::app {

QString fallbackTitle(const QString &question)
{
    // The limit counts graphemes, not UTF-16 units, so a cut at 40 does not split an emoji built
    // from several units.
    return question.left(platform::graphemePrefixLength(question, 40));
}

namespace {

// retitle() does not ask the engine for a title when the stored text starts with this.
const QString warningPrefix = QStringLiteral("⚠️");
const QString stopMarker = QStringLiteral("\n\n_(중지됨)_");

} // namespace

AnswerTask::AnswerTask(Input input, ToState toState)
    : m_in(std::move(input)), m_toState(std::move(toState))
{
}

void AnswerTask::run()
{
    // Comes before the engine check, so a conversation whose first question fails for want of an
    // engine is still named.
    giveFirstTitle();
    if (!m_in.engine) {
        ChatFailure failure;
        failure.message = noChatEngineMessage();
        failure.query = m_in.question;
        failure.attachments = m_in.attachments;
        // Nothing has been imported at this point, so the failure carries the file URLs and the
        // message id as well; endWithError() leaves both out.
        failure.attachmentURLs = m_in.attachmentURLs;
        failure.userMessageId = m_in.userMessageId;
        recordFailure(std::move(failure));
        return;
    }
    // Has to precede prepareAnswer, because the import appends to m_in.attachments, which is
    // passed there.
    if (!m_in.attachmentURLs.isEmpty())
        importAttachments();
    // Stop pressed while the files were being read: nothing was shown, so the answer just ends.
    if (m_in.token.isCancelled()) {
        finish();
        return;
    }

    const chat::ChatEngineProtocol &engine = *m_in.engine;
    auto prepared = engine.prepareAnswer(m_in.question, m_in.conversationId, m_in.attachments);
    if (!prepared.ok()) {
        endWithError(prepared.error(), false);
        return;
    }
    // A reference into prepared, which must therefore stay alive until references() has used the
    // context.
    const chat::AnswerContext &context = prepared.value();

    chat::NoMemoryStreamGate gate;
    const auto show = [this](const QString &text) {
        // The record endWithError() saves from when the user stops the answer midway.
        m_shown += text;
        m_toState([id = m_in.id, conversationId = m_in.conversationId, text](AppState &state) {
            state.appendAnswerText(conversationId, id, text);
        });
    };
    const auto streamed = engine.streamAnswer(
        context.messages, [&](const QString &delta) { gate.forward(delta, show); }, m_in.token);
    if (!streamed.ok()) {
        endWithError(streamed.error(), streamed.error().isCancelled());
        return;
    }
    // The gate may still hold back text when the stream ends; without this step the end of the
    // answer would not be shown.
    if (const QString rest = gate.finish(); !rest.isEmpty())
        show(rest);

    // The complete text from the engine, not m_shown, is what gets stored. references() receives
    // it with its markers still in place; they are stripped only from the copy that is saved.
    const QString &answer = streamed.value();
    const QList<chat::ChatReference> references = engine.references(answer, context, m_in.attachments);
    // Stopped and failed answers have returned by now, so only completed ones are counted as
    // lacking a source.
    if (references.isEmpty() && m_in.recordUsage)
        m_in.recordUsage(services::UsageStats::Event::answerNoSource);
    saveAndFinish(chat::stripUsedMarkers(chat::stripNoMemoryMarker(answer)),
                  chat::storedReferenceList(references));
}

void AnswerTask::giveFirstTitle()
{
    const storage::ConversationRepository conversations(*m_in.dbQueue);
    const auto found = conversations.fetch(m_in.conversationId);
    // The order of the tests matters: value() is read only after the fetch succeeded, and the
    // title only when the conversation exists. A title other than the initial one is left alone.
    if (!logIfFailed(found, QStringLiteral("Reading conversation ") + m_in.conversationId)
        || !found.value() || found.value()->title != chat::ChatStarter::newTitle)
        return;
    storage::Conversation conversation = *found.value();
    conversation.title = fallbackTitle(m_in.question);
    conversation.updatedAt = QDateTime::currentDateTimeUtc();
    // The list is told only of a title that was stored.
    if (!logIfFailed(conversations.update(conversation),
                     QStringLiteral("Giving conversation %1 its first title").arg(m_in.conversationId)))
        return;
    m_toState([conversationId = m_in.conversationId](AppState &) {
        platform::EventBus::instance().post(events::conversationRenamed,
                                            {{events::keys::conversationId, conversationId}});
    });
}

void AnswerTask::importAttachments()
{
    // Kept apart from m_in.attachments because an imported file may have nothing to send and must
    // still be linked. If the second of three files fails, the first and third are still linked.
    QStringList importedIds;
    for (const QUrl &file : std::as_const(m_in.attachmentURLs)) {
        // The files read so far are still linked below.
        if (m_in.token.isCancelled())
            break;
        // Without an importer each file takes the same path as a failed import: a warning, then
        // the next file.
        auto imported = m_in.importFile
                            ? m_in.importFile(file, m_in.processingQueue)
                            : Result<storage::Source, QString>(fail(QStringLiteral("no importer")));
        if (!imported.ok()) {
            logWarning(QStringLiteral("Chat attachment import failed: ") + imported.error());
            continue;
        }
        importedIds.append(imported->id);
        // A memo with neither an image nor any text stays imported and linked but is not sent.
        if (auto attachment = chat::ChatAttachment::fromSource(imported.value(), m_in.dataRoot))
            m_in.attachments.append(std::move(*attachment));
    }
    // With no message to link to, the imported files still go to the engine as attachments.
    if (!m_in.userMessageId || importedIds.isEmpty())
        return;
    // Unlinked, the attachments stay imported as memos; the message only shows no chips.
    if (!logIfFailed(storage::MessageRepository(*m_in.dbQueue).updateSourceIds(importedIds, *m_in.userMessageId),
                     QStringLiteral("Linking the chat attachments to message ") + *m_in.userMessageId))
        return;
    m_toState([conversationId = m_in.conversationId, messageId = *m_in.userMessageId](AppState &) {
        platform::EventBus::instance().post(events::chatAttachmentsLinked,
                                            {{events::keys::conversationId, conversationId},
                                             {events::keys::messageId, messageId}});
    });
}

void AnswerTask::endWithError(const QuorlinError &error, bool isCancellation)
{
    // The token is checked as well because a stop may surface as some other error; it then ends as
    // a stop and not as a failure.
    if (isCancellation || m_in.token.isCancelled()) {
        const QString partial = chat::stripUsedMarkers(m_shown);
        // Also true when the shown text consisted of nothing but markers; no message is stored
        // then.
        if (partial.isEmpty())
            finish();
        else
            saveAndFinish(partial + stopMarker, std::nullopt);
        return;
    }
    ChatFailure failure;
    failure.message = chatFailureMessage(error);
    failure.query = m_in.question;
    // The files are memos now: a retry sends these and imports nothing again.
    failure.attachments = m_in.attachments;
    failure.needsNewChat = chatFailureNeedsNewChat(error);
    recordFailure(std::move(failure));
}

void AnswerTask::saveAndFinish(const QString &text, const std::optional<QString> &sourceIds)
{
    storage::Message message;
    message.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    message.conversationId = m_in.conversationId;
    message.role = storage::MessageRole::assistant;
    message.content = text;
    message.sourceIds = sourceIds;
    message.createdAt = QDateTime::currentDateTimeUtc();
    // A failed save is only logged, so that finish() is still reached and the answer does not stay
    // open in AppState.
    if (const auto saved = storage::MessageRepository(*m_in.dbQueue).save(message); !saved.ok())
        logWarning(QStringLiteral("Failed to save assistant message: ") + saved.error().description());
    // Runs after the save because it counts the stored messages, the new answer among them.
    retitle(text);
    finish();
}

// The first exchange names the conversation; later answers only move it up the list. Failures
// here only leave the title as it was.
void AnswerTask::retitle(const QString &storedText)
{
    const storage::ConversationRepository conversations(*m_in.dbQueue);
    const auto count = storage::MessageRepository(*m_in.dbQueue).count(m_in.conversationId);
    std::optional<QString> title;
    // A stored question and its answer make 2, so the first exchange gets a title. After a second
    // exchange the count is 4, title stays empty and the stored one is kept.
    if (!count.ok() || count.value() <= 2) {
        title = fallbackTitle(m_in.question);
        // The engine is not null here, since run() returns early without one. When it yields no
        // title, the shortened question stands.
        if (!storedText.startsWith(warningPrefix))
            title = m_in.engine->generateTitle(m_in.question, m_in.token).value_or(*title);
    }
    // Read only after generateTitle, which can take a while: update() is given the whole
    // conversation, and a copy fetched earlier could carry outdated fields.
    const auto found = conversations.fetch(m_in.conversationId);
    if (!logIfFailed(found, QStringLiteral("Reading conversation ") + m_in.conversationId)
        || !found.value())
        return;
    storage::Conversation conversation = *found.value();
    if (title)
        conversation.title = *title;
    conversation.updatedAt = QDateTime::currentDateTimeUtc();
    logIfFailed(conversations.update(conversation),
                QStringLiteral("Retitling conversation ") + m_in.conversationId);
}

// Takes the place of finish() on the failure paths; no assistant message is stored.
void AnswerTask::recordFailure(ChatFailure failure)
{
    m_toState([id = m_in.id, conversationId = m_in.conversationId,
               failure = std::move(failure)](AppState &state) {
        state.recordChatFailure(conversationId, id, failure);
    });
}

// On the saving paths this comes last, after the message and title were written, so the answer is
// not closed before those attempts are over.
void AnswerTask::finish()
{
    m_toState([id = m_in.id, conversationId = m_in.conversationId](AppState &state) {
        state.finishAnswer(conversationId, id);
    });
}

} // namespace quorlin::app
