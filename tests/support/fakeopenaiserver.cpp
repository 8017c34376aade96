/*
 * Builds the JSON of a chat-completions service and packs it into ScriptedReply values for tests
 * to queue. The event and body functions return bare JSON, while the reply functions add the
 * status, content type, ending and pauses. trickle() starts from streamedAnswer(), and rawStream()
 * and htmlError() start from a JSON reply and replace its content type. Nothing here keeps state
 * between calls.
 */
#include "support/fakeopenaiserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quorlin::test {

namespace {

QByteArray compact(const QJsonObject &object)
{
    // Compact output has no line breaks, and those inside strings are escaped, so each event's
    // JSON stays on one line.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QJsonObject usage(int promptTokens, int completionTokens, int reasoningTokens)
{
    // Reasoning tokens are a part of the completion tokens and are not added to the total:
    // usage(12, 34, 5) reports a total of 46, not 51.
    return QJsonObject{
        {QStringLiteral("prompt_tokens"), promptTokens},
        {QStringLiteral("completion_tokens"), completionTokens},
        {QStringLiteral("total_tokens"), promptTokens + completionTokens},
        {QStringLiteral("completion_tokens_details"),
         QJsonObject{{QStringLiteral("reasoning_tokens"), reasoningTokens}}},
    };
}

} // namespace

QByteArray FakeOpenAIServer::deltaEvent(const QString &text)
{
    const QJsonObject choice{
        {QStringLiteral("index"), 0},
        {QStringLiteral("delta"), QJsonObject{{QStringLiteral("content"), text}}},
    };
    return compact(QJsonObject{{QStringLiteral("choices"), QJsonArray{choice}}});
}

QByteArray FakeOpenAIServer::usageEvent(int promptTokens, int completionTokens,
                                        int reasoningTokens)
{
    // The choices array is present but empty, so a client must not expect a first choice in every
    // event.
    return compact(QJsonObject{
        {QStringLiteral("choices"), QJsonArray{}},
        {QStringLiteral("usage"), usage(promptTokens, completionTokens, reasoningTokens)},
    });
}

QByteArray FakeOpenAIServer::completion(const QString &text, int promptTokens,
                                        int completionTokens)
{
    const QJsonObject message{
        {QStringLiteral("role"), QStringLiteral("assistant")},
        {QStringLiteral("content"), text},
    };
    const QJsonObject choice{
        {QStringLiteral("index"), 0},
        {QStringLiteral("message"), message},
        {QStringLiteral("finish_reason"), QStringLiteral("stop")},
    };
    return compact(QJsonObject{
        {QStringLiteral("object"), QStringLiteral("chat.completion")},
        {QStringLiteral("choices"), QJsonArray{choice}},
        {QStringLiteral("usage"), usage(promptTokens, completionTokens, 0)},
    });
}

QByteArray FakeOpenAIServer::errorBody(const QString &message, const QString &code)
{
    const QJsonObject error{
        {QStringLiteral("message"), message},
        {QStringLiteral("type"), QStringLiteral("invalid_request_error")},
        {QStringLiteral("code"), code.isEmpty() ? QJsonValue() : QJsonValue(code)},
    };
    return compact(QJsonObject{{QStringLiteral("error"), error}});
}

ScriptedReply FakeOpenAIServer::streamedAnswer(const QStringList &deltas,
                                               ScriptedReply::Ending ending)
{
    QList<QByteArray> events;
    for (const QString &delta : deltas)
        events.append(deltaEvent(delta));
    // Two deltas give four events when the answer completes, but two for any other ending, so the
    // client sees neither usage nor the end marker.
    if (ending == ScriptedReply::Ending::complete) {
        events.append(usageEvent(12, 34, 5));
        events.append(done);
    }
    return ScriptedReply::events(events, ending);
}

ScriptedReply FakeOpenAIServer::trickle(const QStringList &deltas, int delayMilliseconds,
                                        ScriptedReply::Ending ending)
{
    ScriptedReply reply = streamedAnswer(deltas, ending);
    // The pause covers the closing events too: three deltas of a complete answer make five pauses.
    reply.eventDelayMilliseconds = delayMilliseconds;
    return reply;
}

ScriptedReply FakeOpenAIServer::rawStream(const QByteArray &text)
{
    ScriptedReply reply = ScriptedReply::json(200, text);
    reply.contentType = "text/event-stream";
    return reply;
}

ScriptedReply FakeOpenAIServer::jsonError(int status, const QString &message, const QString &code)
{
    return ScriptedReply::json(status, errorBody(message, code));
}

ScriptedReply FakeOpenAIServer::htmlError(int status)
{
    // The page is fixed and does not follow status, so htmlError(503) still shows this title. It
    // contains a JSON object, yet the body as a whole does not parse as JSON.
    ScriptedReply reply = ScriptedReply::json(
        status, "<html><head><title>502 Bad Gateway</title></head><body><h1>Bad Gateway</h1>"
                "<p>{\"error\":\"not json\"}</p></body></html>");
    reply.contentType = "text/html";
    return reply;
}

} // namespace quorlin::test
