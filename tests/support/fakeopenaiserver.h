#pragma once

#include "support/scriptedhttpserver.h"

#include <QStringList>

namespace quorlin::test {

// A fake OpenAI-compatible chat-completions service on 127.0.0.1: scripted statuses and bodies,
// streamed SSE deltas, stalls and dropped connections at "/v1/chat/completions" (the same
// format serves the hosted proxy at "/functions/v1/ai-proxy"). Script answers with
// enqueueChat(); each request takes the next one, and an empty queue answers 404.
class FakeOpenAIServer : public ScriptedHttpServer {
public:
    static inline const QString chatPath = QStringLiteral("/v1/chat/completions");
    static inline const QString proxyPath = QStringLiteral("/functions/v1/ai-proxy");

    // What the client's OpenAI base URL is set to (this server's base URL).
    QUrl chatCompletionsUrl() const { return url(chatPath); }
    void enqueueChat(const ScriptedReply &reply) { enqueue(chatPath, reply); }
    QList<ReceivedRequest> chatRequests() const { return requests(chatPath); }
    // The same answers at the hosted proxy's path (point the backend base URL here).
    void enqueueProxy(const ScriptedReply &reply) { enqueue(proxyPath, reply); }
    QList<ReceivedRequest> proxyRequests() const { return requests(proxyPath); }

    // A streamed answer: one delta event per text in order; when it ends normally, then a usage
    // event (usageEvent(12, 34, 5)) and "[DONE]". A stall or drop comes right after the deltas.
    static ScriptedReply streamedAnswer(const QStringList &deltas,
                                        ScriptedReply::Ending ending = ScriptedReply::Ending::complete);
    // streamedAnswer() with a pause of delayMilliseconds before each event.
    static ScriptedReply trickle(const QStringList &deltas, int delayMilliseconds,
                                 ScriptedReply::Ending ending = ScriptedReply::Ending::complete);
    // A 200 event stream whose body is exactly text (for junk lines, comments, CRLF line ends).
    static ScriptedReply rawStream(const QByteArray &text);
    // status with errorBody(message, code), as OpenAI and the proxy answer a refused request.
    static ScriptedReply jsonError(int status, const QString &message, const QString &code);
    // status with a gateway's HTML page instead of JSON.
    static ScriptedReply htmlError(int status);

    // {"choices":[{"index":0,"delta":{"content":text}}]}
    static QByteArray deltaEvent(const QString &text);
    // {"choices":[],"usage":{"prompt_tokens":..,"completion_tokens":..,
    //  "completion_tokens_details":{"reasoning_tokens":..}}}
    static QByteArray usageEvent(int promptTokens, int completionTokens, int reasoningTokens);
    // A whole non-streamed answer with one message and a usage object.
    static QByteArray completion(const QString &text, int promptTokens = 10,
                                 int completionTokens = 5);
    // OpenAI's error body: {"error":{"message":message,"type":"invalid_request_error","code":code}};
    // an empty code is written as null.
    static QByteArray errorBody(const QString &message, const QString &code = QString());
    static inline const QByteArray done = "[DONE]";
};

} // namespace quorlin::test
