/*
 * Chooses the text shown for a failed chat answer. The two functions that judge an error first
 * unwrap a chat-completions error to its cause and go by that cause's type; words in the
 * description count only when the cause is neither an endpoint failure nor a route error.
 */
#include "app/chatfailuretext.h"

#include "services/aifailure.h"
#include "services/airoute.h"
#include "services/chatcompletionerror.h"

namespace quorlin::app {

namespace {

// The error a chat-completions failure stands for; every other error stands for itself.
const QuorlinError &cause(const QuorlinError &error)
{
    const auto *completion = dynamic_cast<const services::ChatCompletionError *>(&error);
    if (!completion)
        return error;
    if (const auto *failure = completion->as<services::AIFailure>())
        return *failure;
    if (const auto *route = completion->as<services::AIRouteError>())
        return *route;
    // The result can be the argument itself, so it must not be kept longer than error.
    return error;
}

} // namespace

QString noChatEngineMessage()
{
    return QStringLiteral("AI가 아직 준비되지 않았어요. 로그인하거나 설정 › AI에서 OpenAI API 키를 넣어 "
                          "주세요.");
}

QString chatFailureMessage(const QuorlinError &error)
{
    const QuorlinError &judged = cause(error);
    if (const auto *failure = dynamic_cast<const services::AIFailure *>(&judged))
        return QStringLiteral("⚠️ ") + failure->errorDescription();
    // Route errors of another kind fail the new-chat test below as well and end in the general
    // text.
    if (const auto *route = dynamic_cast<const services::AIRouteError *>(&judged);
        route && route->kind() == services::AIRouteError::Kind::unauthorized)
        return QStringLiteral("⚠️ 로그인이 필요해요. 설정에서 다시 로그인하거나 OpenAI 키를 넣어 주세요.");
    if (chatFailureNeedsNewChat(error))
        return QStringLiteral("⚠️ 대화가 너무 길어졌어요. 아래 '새 대화 시작'을 눌러 새 대화를 시작해 "
                              "주세요.");
    return QStringLiteral("⚠️ 답을 받지 못했어요. 잠시 후 다시 시도해 주세요.\n(") + error.description()
           + QStringLiteral(")");
}

bool chatFailureNeedsNewChat(const QuorlinError &error)
{
    const QuorlinError &judged = cause(error);
    if (dynamic_cast<const services::AIFailure *>(&judged)
        || dynamic_cast<const services::AIRouteError *>(&judged))
        return false;
    // Lower-casing makes the substring search ignore case: "Context length exceeded" matches
    // through "context".
    const QString text = error.description().toLower();
    return text.contains(QLatin1String("context")) || text.contains(QLatin1String("window"))
           || text.contains(QLatin1String("memory"));
}

} // namespace quorlin::app
