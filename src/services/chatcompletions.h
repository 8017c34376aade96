#pragma once

#include "platform/result.h"
#include "services/airoute.h"
#include "services/backendconfig.h"
#include "services/cancellationtoken.h"
#include "services/chatcompletionerror.h"
#include "services/httpclient.h"

#include <QJsonArray>
#include <QString>

#include <functional>
#include <optional>

namespace quorlin::services {

// The reasoning effort of the chat requests: the environment variable "QUORLIN_CHAT_EFFORT" when
// it is exactly "low", "medium" or "high" (case-sensitive, not trimmed), otherwise "high". Read
// anew on every call.
QString chatReasoningEffort();

// The OpenAI-format chat-completions requests of the chat assistant, over the route it was made
// with: the streamed answer and the plain request whose whole reply arrives at once. The chat
// engine, the follow-up rewrite and the title use it; the note generator builds its own body
// but shares the route, the status check and the usage trace.
//
// Every request asks the route for its Authorization value first; when there is none, the call
// fails with AIRouteError::unauthorized and nothing is sent. Nothing is retried here.
//
// Threads: any thread. The object holds only its configuration; each call blocks its thread
// until the reply is complete and uses its own connection, so never call it on the GUI thread.
class ChatCompletionsClient {
public:
    // Called with each non-empty content delta of the streamed answer, in stream order, on the
    // thread that called streamAnswer, never concurrently with itself.
    using DeltaHandler = std::function<void(const QString &delta)>;

    // reportsFolder receives the usage trace "usage.log" (see logAIUsage).
    ChatCompletionsClient(AIRoute route, QString reportsFolder, QString model = aiModelId);

    // The idle time-out of each request (timeouts::chat by default): a reply fails only when no
    // byte arrives for this long, so a long answer that keeps flowing is never cut. Set it before
    // the object is shared between threads.
    void setIdleTimeoutSeconds(int seconds) { m_idleTimeoutSeconds = seconds; }

    const AIRoute &route() const { return m_route; }
    const QString &model() const { return m_model; }

    // Streams the answer to messages (chat messages with "role" and "content", sent as built)
    // and returns the accumulated content, white space trimmed at both ends. Reads the event
    // stream line by line: only "data:" lines count, "[DONE]" ends the stream (an answer that
    // ends without it still counts), lines that are not JSON objects or carry no text content
    // are skipped, and each usage object is traced under "chat.stream". Fails with the route's
    // error (nothing sent), an HttpError (network, idle time-out, cancellation, a line longer
    // than maxStreamLineBytes), or the AIFailure of an error status (error body read up to
    // maxErrorBodyBytes). On failure the deltas already delivered stay delivered.
    //
    // Cancelling token stops the call at the next line that arrives, or within a fraction of a
    // second when none does; the error then reports isCancelled().
    Result<QString, ChatCompletionError> streamAnswer(const QJsonArray &messages,
                                                      const DeltaHandler &onDelta,
                                                      const CancellationToken &token = {}) const;

    // One plain request; returns "choices"[0]."message"."content" unchanged (possibly empty).
    // effort is sent as "reasoning_effort", chatReasoningEffort() when none; the usage of the
    // reply is traced under label with the effort sent. Fails like streamAnswer, and with
    // NyraError::invalidResponse when a successful body is not JSON or lacks that text.
    Result<QString, ChatCompletionError> completeChat(const QJsonArray &messages,
                                                      const std::optional<QString> &effort,
                                                      const QString &label,
                                                      const CancellationToken &token = {}) const;

    // The AIFailure of an answer whose status is outside 200-299 (built from its status, its
    // capped error body and whether the route is the hosted proxy); success for any other.
    Result<void, AIFailure> checkResponse(const HttpResponse &response) const;

    // The request bodies, compact JSON objects with exactly these keys: "model", "messages",
    // "reasoning_effort", "stream": true and "stream_options": {"include_usage": true}; and
    // "model", "messages", "reasoning_effort", "stream": false.
    QByteArray streamRequestBody(const QJsonArray &messages, const QString &effort) const;
    QByteArray plainRequestBody(const QJsonArray &messages, const QString &effort) const;

private:
    Result<HttpRequest, ChatCompletionError> makeRequest(const QByteArray &body, const CancellationToken &token) const;

    AIRoute m_route;
    QString m_reportsFolder;
    QString m_model;
    int m_idleTimeoutSeconds = timeouts::chat;
    HttpClient m_http;
};

} // namespace quorlin::services
