/*
 * Turns a list of chat messages into one JSON-mode request and the reply into the model's text.
 * complete() builds the body with requestBody(), lets the route make the request from it, sends
 * it, then reads the reply from the outside in: transfer, status, JSON object, first choice,
 * message, content. The first check that fails ends the call with its own error. Both methods are
 * const and write no member.
 */
#include "services/jsoncompletionclient.h"

#include "services/aiusage.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <optional>

namespace quorlin::services {

namespace {

// The first of a reply's "choices" when it is a non-empty list of objects only.
std::optional<QJsonObject> firstChoice(const QJsonObject &reply)
{
    const QJsonValue value = reply.value(QStringLiteral("choices"));
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray choices = value.toArray();
    // all_of is true for an empty list, so emptiness is tested on its own; otherwise first() would
    // be called on a list without elements. One element that is not an object rejects the whole
    // reply, although only the first is used.
    if (choices.isEmpty() ||
        !std::all_of(choices.begin(), choices.end(), [](const QJsonValue &v) { return v.isObject(); }))
        return std::nullopt;
    return choices.first().toObject();
}

} // namespace

JsonCompletionClient::JsonCompletionClient(AIRoute route, QString model, QString reasoningEffort,
                                           QString usageLabel, QString reportsFolder)
    : m_route(std::move(route)), m_model(std::move(model)),
      m_reasoningEffort(std::move(reasoningEffort)), m_usageLabel(std::move(usageLabel)),
      m_reportsFolder(std::move(reportsFolder))
{
}

QByteArray JsonCompletionClient::requestBody(const QJsonArray &messages) const
{
    const QJsonObject body{
        {QStringLiteral("model"), m_model},
        {QStringLiteral("messages"), messages},
        {QStringLiteral("stream"), false},
        {QStringLiteral("reasoning_effort"), m_reasoningEffort},
        {QStringLiteral("response_format"),
         QJsonObject{{QStringLiteral("type"), QStringLiteral("json_object")}}},
        {QStringLiteral("max_completion_tokens"), maxCompletionTokens},
    };
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

Result<QString, GenerationError> JsonCompletionClient::complete(const QJsonArray &messages,
                                                                const CancellationToken &token) const
{
    const auto request = m_route.makeRequest(requestBody(messages), m_idleTimeoutSeconds, token);
    if (!request.ok()) {
        // Stopped while it waited for the session's token: a stop, not a sign-in to ask for.
        if (token.isCancelled())
            return fail(GenerationError(HttpError::cancelled()));
        return fail(GenerationError(request.error()));
    }

    const auto response = m_http.send(request.value(), token);
    if (!response.ok())
        return fail(GenerationError(response.error()));
    // Tested before the body is parsed: an error status hands its raw body to AIFailure and never
    // reaches the checks for a completion.
    if (!response->isSuccess())
        return fail(GenerationError(
            AIFailure::parse(response->status, response->body, m_route.isProxied())));

    const QJsonDocument document = QJsonDocument::fromJson(response->body);
    // A failed parse gives a null document, so this one test covers malformed JSON as well as a
    // top-level array.
    if (!document.isObject())
        return fail(GenerationError(MarkdownGeneratorError::invalidResponse()));
    const QJsonObject reply = document.object();
    const std::optional<QJsonObject> choice = firstChoice(reply);
    // A missing level falls through instead of branching: without a choice this is a null value,
    // toObject() makes an empty object of it, and content is then undefined. The test below
    // therefore catches each of these cases.
    const QJsonValue messageValue = choice ? choice->value(QStringLiteral("message")) : QJsonValue();
    const QJsonValue content = messageValue.toObject().value(QStringLiteral("content"));
    if (!messageValue.isObject() || !content.isString())
        return fail(GenerationError(MarkdownGeneratorError::invalidResponse()));

    if (const std::optional<AIUsage> usage = parseAIUsage(reply))
        logAIUsage(m_usageLabel, m_reasoningEffort, *usage, m_reportsFolder);
    // choice holds a value here, since without one messageValue could not have been an object. A
    // missing "finish_reason" compares unequal to "length", so such a reply counts as complete.
    if (choice->value(QStringLiteral("finish_reason")) == QJsonValue(QStringLiteral("length")))
        return fail(GenerationError(MarkdownGeneratorError::truncatedResponse()));
    return content.toString();
}

} // namespace quorlin::services
