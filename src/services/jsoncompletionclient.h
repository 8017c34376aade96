#pragma once

#include "platform/result.h"
#include "services/airoute.h"
#include "services/cancellationtoken.h"
#include "services/generationerror.h"
#include "services/httpclient.h"

#include <QByteArray>
#include <QJsonArray>
#include <QString>

namespace quorlin::services {

// The non-streamed chat-completions request in JSON mode through which the model writes a note or
// a wiki page, over the route it was made with, and the strict reading of its reply. Holds only
// its configuration; the writers that use it build a new one whenever the AI route changes, and a
// call in flight finishes on the old one.
//
// Nothing is retried or logged here apart from the usage trace; every failure is returned:
// AIRouteError::unauthorized before anything is sent, HttpError for the transfer (idle time-out
// idleTimeoutSeconds), AIFailure for an error status (isProxied from the route), and
// MarkdownGeneratorError for an unusable reply or one cut off at the token limit.
//
// Threads: any thread, concurrently; each call blocks its thread until the reply is complete,
// so never call it on the GUI thread.
class JsonCompletionClient {
public:
    static constexpr int maxCompletionTokens = 16000;

    // reasoningEffort is sent with every request and written with usageLabel to the usage trace
    // "usage.log" in reportsFolder (see logAIUsage).
    JsonCompletionClient(AIRoute route, QString model, QString reasoningEffort, QString usageLabel,
                         QString reportsFolder);

    // timeouts::generation by default; set it before the object is shared between threads.
    void setIdleTimeoutSeconds(int seconds) { m_idleTimeoutSeconds = seconds; }

    // The compact request body with exactly "model", "messages", "stream": false,
    // "reasoning_effort", "response_format": {"type": "json_object"} and
    // "max_completion_tokens": 16000.
    QByteArray requestBody(const QJsonArray &messages) const;

    // Sends messages and returns "choices"[0]."message"."content" exactly as received. The body
    // must be a JSON object whose "choices" is a non-empty list of objects, the first with an
    // object "message" whose "content" is a string; anything else is invalidResponse. The usage
    // of the reply is traced before "finish_reason" "length" fails the call with
    // truncatedResponse, so cut-off replies are traced too.
    Result<QString, GenerationError> complete(const QJsonArray &messages,
                                              const CancellationToken &token = {}) const;

    const AIRoute &route() const { return m_route; }
    const QString &model() const { return m_model; }

private:
    AIRoute m_route;
    QString m_model;
    QString m_reasoningEffort;
    QString m_usageLabel;
    QString m_reportsFolder;
    int m_idleTimeoutSeconds = timeouts::generation;
    HttpClient m_http;
};

} // namespace quorlin::services
