/*
 * Chooses the failure text by testing the error's dynamic type, one kind after another, with the
 * first match deciding and a general text at the end. An AI request error is unwrapped: its cause
 * is passed back to the wikiFailureMessage overloads, so a nested error gets the same text as it
 * would alone.
 */
#include "wiki/wikifailuremessage.h"

#include "services/aifailure.h"
#include "services/airoute.h"
#include "services/chatcompletionerror.h"
#include "services/generationerror.h"
#include "services/httpclient.h"
#include "services/markdowngeneratorerror.h"
#include "services/nyraerror.h"

namespace quorlin::wiki {

QString wikiFailureMessage(const services::HttpError &)
{
    return QStringLiteral("네트워크가 끊겨 위키를 만들지 못했어요.");
}

namespace {

// The text of an AI request's error is the text of its cause.
template <typename ReplyError>
std::optional<QString> requestFailureMessage(const QuorlinError &error)
{
    // The cast matches only this instantiation of AIRequestError, so each reply error type needs
    // its own call below.
    const auto *request = dynamic_cast<const services::AIRequestError<ReplyError> *>(&error);
    if (!request)
        return std::nullopt;
    return std::visit([](const auto &cause) -> QString {
        // A cause derived from QuorlinError goes through the whole chain of type tests again. A
        // cause of another type needs an overload of its own, or this does not compile.
        if constexpr (std::is_base_of_v<QuorlinError, std::decay_t<decltype(cause)>>)
            return wikiFailureMessage(static_cast<const QuorlinError &>(cause));
        else
            return wikiFailureMessage(cause);
    }, request->cause());
}

} // namespace

QString wikiFailureMessage(const QuorlinError &error)
{
    if (const auto *failure = dynamic_cast<const services::AIFailure *>(&error))
        return failure->description();
    if (const auto *generation = dynamic_cast<const services::MarkdownGeneratorError *>(&error))
        return generation->description();
    // A successful answer that is no chat completion is an unreadable reply.
    if (dynamic_cast<const services::NyraError *>(&error))
        return services::MarkdownGeneratorError::invalidResponse().description();
    if (dynamic_cast<const services::AIRouteError *>(&error))
        return QStringLiteral("로그인이 필요해 위키를 만들지 못했어요.");
    if (const auto text = requestFailureMessage<services::MarkdownGeneratorError>(error))
        return *text;
    // An empty optional means only that the error is of another type, so the search goes on.
    if (const auto text = requestFailureMessage<services::NyraError>(error))
        return *text;
    return QStringLiteral("위키를 만들지 못했어요.");
}

} // namespace quorlin::wiki
