#include "support/fakeopenaiserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quorlin::test {

namespace {

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QJsonObject usage(int promptTokens, int completionTokens, int reasoningTokens)
{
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

} // namespace quorlin::test
