/*
 * Sends a minimal chat completion with a candidate key and sorts the answer into an outcome with
 * its text. The short check() supplies the configured endpoint and leaves the client at its
 * default; the long one builds the JSON, sends it once and handles transfer failures before
 * looking at the status. The body is read only for statuses without a fixed text, through
 * errorMessage().
 */
#include "services/aikeycheck.h"

#include "services/backendconfig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quorlin::services {

namespace {

AIKeyCheck::Result outcome(AIKeyCheck::Result::Kind kind, const QString &message)
{
    return AIKeyCheck::Result{kind, message};
}

} // namespace

QUrl AIKeyCheck::endpoint()
{
    // Read once for the life of the process; the first caller's thread initialises it safely.
    static const QUrl url = openAIChatCompletionsUrl();
    return url;
}

AIKeyCheck::Result AIKeyCheck::check(const QString &key, const QString &modelId)
{
    return check(endpoint(), key, modelId);
}

AIKeyCheck::Result AIKeyCheck::check(const QUrl &endpoint, const QString &key,
                                     const QString &modelId, const HttpClient &client)
{
    using Kind = Result::Kind;
    const QJsonObject ping{
        {QStringLiteral("role"), QStringLiteral("user")},
        {QStringLiteral("content"), QStringLiteral("ping")},
    };
    const QJsonObject body{
        {QStringLiteral("model"), modelId},
        {QStringLiteral("messages"), QJsonArray{ping}},
        {QStringLiteral("max_completion_tokens"), 1},
    };
    HttpRequest request = HttpRequest::postJson(
        endpoint, QJsonDocument(body).toJson(QJsonDocument::Compact), timeouts::keyCheck);
    request.setHeader("Authorization", QByteArrayLiteral("Bearer ") + key.toUtf8());

    const auto answer = client.send(request);
    // A failed transfer has no status, so it must be sorted out before answer is dereferenced
    // below.
    if (!answer.ok()) {
        // Only a 2xx body can grow past the cap, and a 2xx body is never read.
        if (answer.error().kind == HttpError::Kind::tooLarge)
            return Result::ok();
        // This text omits the network hint, because checking the connection would not mend an
        // invalid request.
        if (answer.error().kind == HttpError::Kind::invalidRequest)
            return outcome(Kind::inconclusive, QStringLiteral("키를 확인하지 못했어요."));
        return outcome(Kind::inconclusive,
                       QStringLiteral("키를 확인하지 못했어요. 네트워크를 확인해 주세요."));
    }
    const int status = answer->status;
    if (status >= 200 && status <= 299)
        return Result::ok();
    if (status == 403 || status == 404)
        return outcome(Kind::modelUnavailable,
                       QStringLiteral("이 키로는 ") + modelId
                           + QStringLiteral(" 을 쓸 수 없어요. OpenAI 계정에서 모델 접근 권한을 "
                                            "확인해 주세요."));
    // A rate limit is taken as a sign that the key was recognised, so it must not become rejected,
    // the one outcome that stops the key from being stored.
    if (status == 429)
        return outcome(Kind::inconclusive,
                       QStringLiteral("사용량 한도에 걸려 확인을 마치지 못했어요. 키 자체는 "
                                      "유효해요."));
    // No other status leads to rejected.
    if (status == 401)
        return outcome(Kind::rejected, QStringLiteral("키가 거부되었어요. 값을 다시 확인해 주세요."));
    // Status 500 with the message "busy" ends in "(500): busy"; without a usable message it ends
    // in "(500).".
    const std::optional<QString> serverMessage = errorMessage(answer->body);
    return outcome(Kind::inconclusive,
                   QStringLiteral("확인 중 오류가 발생했어요(") + QString::number(status)
                       + QLatin1Char(')')
                       + (serverMessage ? QStringLiteral(": ") + *serverMessage
                                        : QStringLiteral(".")));
}

std::optional<QString> AIKeyCheck::errorMessage(const QByteArray &body)
{
    // Text that is not valid JSON gives a null document, which fails the object test like an array
    // does.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    const QJsonValue error = document.object().value(QStringLiteral("error"));
    if (!error.isObject())
        return std::nullopt;
    const QJsonValue message = error.toObject().value(QStringLiteral("message"));
    // An empty message counts as none, so that check() closes with a full stop instead of a
    // dangling colon.
    if (!message.isString() || message.toString().isEmpty())
        return std::nullopt;
    return message.toString();
}

} // namespace quorlin::services
