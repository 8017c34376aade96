#pragma once

#include "chat/chatattachment.h"
#include "chat/chatreference.h"
#include "chat/chatprompt.h"
#include "platform/result.h"
#include "search/searchresult.h"
#include "services/cancellationtoken.h"
#include "services/chatcompletionerror.h"
#include "storage/databaseerror.h"

#include <QJsonArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace quorlin::chat {

// Everything one answer needs: the retrieval, the numbered sources text and the request's
// messages.
struct AnswerContext {
    QList<search::WikiSearchResult> wikiResults;
    QList<search::SearchResult> noteResults;
    PassageMap wikiPassages;
    PassageMap notePassages;
    QString sourcesText;
    QJsonArray messages;
};

// The chat engine as the application state's answer flow sees it: prepare the request of one
// question, stream its answer, list the references shown under it and title the conversation.
// The application holds the current engine behind this interface and replaces it whenever the
// AI route changes; an answer in flight keeps the engine it started with.
//
// Threads: implementations must allow every call from any thread but the GUI thread (they block
// on the database, the models or the network), with calls overlapping.
class ChatEngineProtocol {
public:
    // Called with each streamed piece of the answer, in order, never concurrently with itself.
    using DeltaHandler = std::function<void(const QString &delta)>;

    virtual ~ChatEngineProtocol() = default;

    // The retrieval and the request of question in conversationId with its attachments. Fails
    // with the database error of a search or of the history read.
    virtual Result<AnswerContext, storage::DatabaseError>
    prepareAnswer(const QString &question, const QString &conversationId,
                  const QList<ChatAttachment> &attachments) const = 0;

    // Streams the answer to messages, handing each piece to onDelta, and returns the whole
    // text. Setting token ends it with an error whose isCancelled() is true; pieces already
    // handed on stay handed on.
    virtual Result<QString, services::ChatCompletionError>
    streamAnswer(const QJsonArray &messages, const DeltaHandler &onDelta,
                 const services::CancellationToken &token = {}) const = 0;

    // A short title for a conversation that starts with question, or none. Never fails.
    virtual std::optional<QString> generateTitle(const QString &question,
                                                 const services::CancellationToken &token = {}) const = 0;

    // The references shown under answer: the attachments first, then the used wiki pages and
    // notes of the prepared context (see chatReferences). Pure.
    virtual QList<ChatReference> references(const QString &answer, const AnswerContext &context,
                                            const QList<ChatAttachment> &attachments) const
    {
        return chatReferences(answer, context.wikiResults, context.noteResults, attachments);
    }
};

} // namespace quorlin::chat
