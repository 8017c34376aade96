/*
 * Builds chat requests, sends them over the configured route and turns the reply into text or a
 * typed error. Both calls take the same path: settle the effort, build the body, let makeRequest
 * wrap it for the route, send it, then test the transport result before the HTTP status. The
 * streamed call passes its lines to a StreamReader, which gathers the deltas, while the plain call
 * parses one whole body. Both find their text through firstChoiceContent, under "delta" or
 * "message". The reader lives on the stack of one call, so concurrent calls share no answer text.
 */
#include "services/chatcompletions.h"

#include "services/aiusage.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace quorlin::services {

namespace {

const QString streamLabel = QStringLiteral("chat.stream");

// value as an array whose elements are all objects; none otherwise.
std::optional<QJsonArray> arrayOfObjects(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray array = value.toArray();
    // One element of another type rejects the whole array, so [{}, 1] gives none. An empty array
    // passes this test, which is why the caller checks isEmpty() before first().
    if (!std::all_of(array.begin(), array.end(), [](const QJsonValue &v) { return v.isObject(); }))
        return std::nullopt;
    return array;
}

// choices[0].<member>.content as text; none when any step is missing or of another type.
std::optional<QString> firstChoiceContent(const QJsonObject &object, const QString &member)
{
    // With member "delta", {"choices":[{"delta":{"content":"Hi"}}]} gives "Hi". An empty string is
    // still a result here; none is kept for a missing or mistyped step.
    const std::optional<QJsonArray> choices = arrayOfObjects(object.value(QStringLiteral("choices")));
    if (!choices || choices->isEmpty())
        return std::nullopt;
    const QJsonValue holder = choices->first().toObject().value(member);
    if (!holder.isObject())
        return std::nullopt;
    const QJsonValue content = holder.toObject().value(QStringLiteral("content"));
    if (!content.isString())
        return std::nullopt;
    return content.toString();
}

// Spaces and tabs only: other white space is part of the payload.
QByteArray trimSpacesAndTabs(const QByteArray &text)
{
    // For two spaces, "[DONE]" and a tab (9 bytes), start stops at 2 and end at 8, so mid(2, 6)
    // gives "[DONE]". For blank text start meets end and the result is empty.
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// Reads the server-sent events of one streamed answer, line by line.
class StreamReader {
public:
    StreamReader(const ChatCompletionsClient::DeltaHandler &onDelta, QString effort,
                 QString reportsFolder)
        : m_onDelta(onDelta), m_effort(std::move(effort)), m_reportsFolder(std::move(reportsFolder))
    {
    }

    // False once "[DONE]" arrived: nothing after it is read.
    bool readLine(const QByteArray &line)
    {
        // Other lines, such as the blank ones between events, are passed over; returning true
        // keeps the stream going. The space after the colon is optional because mid(5) drops just
        // "data:" and the trim does the rest.
        if (!line.startsWith("data:"))
            return true;
        const QByteArray payload = trimSpacesAndTabs(line.mid(5));
        if (payload == "[DONE]")
            return false;
        // Broken JSON gives a null document, which is not an object, so one bad event is skipped
        // without ending the answer.
        const QJsonDocument document = QJsonDocument::fromJson(payload);
        if (!document.isObject())
            return true;
        const QJsonObject object = document.object();
        // Usage is read before the content because the two are independent: in the OpenAI format
        // the usage event has an empty "choices" array, so the delta lookup below finds nothing in
        // it.
        if (const std::optional<AIUsage> usage = parseAIUsage(object))
            logAIUsage(streamLabel, m_effort, *usage, m_reportsFolder);
        const std::optional<QString> delta = firstChoiceContent(object, QStringLiteral("delta"));
        if (delta && !delta->isEmpty()) {
            m_answer += *delta;
            // The handler is optional: calling an empty std::function would throw, and the answer
            // is gathered either way.
            if (m_onDelta)
                m_onDelta(*delta);
        }
        return true;
    }

    // Trimming happens only here. The handler gets its deltas untrimmed, so their concatenation
    // can differ from this text in white space at both ends.
    QString answer() const { return m_answer.trimmed(); }

private:
    // Held by reference, not copied: the handler must outlive the reader. streamAnswer ensures
    // this, since its parameter lasts for the whole call.
    const ChatCompletionsClient::DeltaHandler &m_onDelta;
    const QString m_effort;
    const QString m_reportsFolder;
    QString m_answer;
};

} // namespace

QString chatReasoningEffort()
{
    // qgetenv gives an empty array for an unset variable, which matches no case and falls through
    // to "high", as does "High" or "low ".
    const QByteArray value = qgetenv("QUORLIN_CHAT_EFFORT");
    if (value == "low" || value == "medium" || value == "high")
        return QString::fromLatin1(value);
    return QStringLiteral("high");
}

ChatCompletionsClient::ChatCompletionsClient(AIRoute route, QString reportsFolder, QString model)
    : m_route(std::move(route)), m_reportsFolder(std::move(reportsFolder)), m_model(std::move(model))
{
}

QByteArray ChatCompletionsClient::streamRequestBody(const QJsonArray &messages,
                                                    const QString &effort) const
{
    // In the OpenAI format a stream reports token usage only when "include_usage" asks for it;
    // without that option the reader would have nothing to trace.
    const QJsonObject body{
        {QStringLiteral("model"), m_model},
        {QStringLiteral("messages"), messages},
        {QStringLiteral("reasoning_effort"), effort},
        {QStringLiteral("stream"), true},
        {QStringLiteral("stream_options"), QJsonObject{{QStringLiteral("include_usage"), true}}},
    };
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

QByteArray ChatCompletionsClient::plainRequestBody(const QJsonArray &messages,
                                                   const QString &effort) const
{
    // "stream_options" is left out because the format accepts it only together with "stream":
    // true; a plain reply carries its usage without being asked.
    const QJsonObject body{
        {QStringLiteral("model"), m_model},
        {QStringLiteral("messages"), messages},
        {QStringLiteral("reasoning_effort"), effort},
        {QStringLiteral("stream"), false},
    };
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

Result<HttpRequest, ChatCompletionError> ChatCompletionsClient::makeRequest(const QByteArray &body,
                                                                           const CancellationToken &token) const
{
    // The token goes along because the route may have to wait for a session token. A failure here
    // means that nothing has been sent.
    auto request = m_route.makeRequest(body, m_idleTimeoutSeconds, token);
    if (!request.ok()) {
        // Stopped while it waited for the session's token: a stop, not a sign-in to ask for.
        if (token.isCancelled())
            return fail(ChatCompletionError(HttpError::cancelled()));
        return fail(ChatCompletionError(request.error()));
    }
    return std::move(request).value();
}

Result<void, AIFailure> ChatCompletionsClient::checkResponse(const HttpResponse &response) const
{
    // The empty braces are the success value of Result<void, AIFailure>.
    if (response.isSuccess())
        return {};
    return fail(AIFailure::parse(response.status, response.body, m_route.isProxied()));
}

Result<QString, ChatCompletionError> ChatCompletionsClient::streamAnswer(
    const QJsonArray &messages, const DeltaHandler &onDelta, const CancellationToken &token) const
{
    // Read once and kept, so that the effort in the body and the one in the usage trace agree even
    // if the environment variable changes during the call.
    const QString effort = chatReasoningEffort();
    const auto request = makeRequest(streamRequestBody(messages, effort), token);
    if (!request.ok())
        return fail(request.error());

    StreamReader reader(onDelta, effort, m_reportsFolder);
    bool stoppedByCancel = false;
    // The line handler returns false both for a cancellation and after "[DONE]". stoppedByCancel
    // tells them apart afterwards; without it a cancelled answer would be returned as a complete
    // one.
    const auto response = m_http.stream(
        request.value(),
        [&](const QByteArray &line) {
            // Tested before each line, so no delta follows a cancellation.
            if (token.isCancelled()) {
                stoppedByCancel = true;
                return false;
            }
            return reader.readLine(line);
        },
        token);
    if (!response.ok())
        return fail(ChatCompletionError(response.error()));
    // Tested before the status, so a call stopped by its token reports the cancellation whatever
    // status came with the response.
    if (stoppedByCancel)
        return fail(ChatCompletionError(HttpError::cancelled()));
    if (const auto status = checkResponse(response.value()); !status.ok())
        return fail(ChatCompletionError(status.error()));
    return reader.answer();
}

Result<QString, ChatCompletionError> ChatCompletionsClient::completeChat(
    const QJsonArray &messages, const std::optional<QString> &effort, const QString &label,
    const CancellationToken &token) const
{
    // An effort given by the caller is sent as it is, without the low/medium/high check that the
    // environment variable goes through.
    const QString sentEffort = effort.value_or(chatReasoningEffort());
    const auto request = makeRequest(plainRequestBody(messages, sentEffort), token);
    if (!request.ok())
        return fail(request.error());

    const auto response = m_http.send(request.value(), token);
    if (!response.ok())
        return fail(ChatCompletionError(response.error()));
    if (const auto status = checkResponse(response.value()); !status.ok())
        return fail(ChatCompletionError(status.error()));

    const QJsonDocument document = QJsonDocument::fromJson(response->body);
    if (!document.isObject())
        return fail(ChatCompletionError(NyraError::invalidResponse()));
    const QJsonObject reply = document.object();
    const std::optional<QString> content = firstChoiceContent(reply, QStringLiteral("message"));
    // A missing text is an error, but an empty string is a valid reply and is returned below.
    if (!content)
        return fail(ChatCompletionError(NyraError::invalidResponse()));
    // Traced only once the content has been found, so a reply refused as invalid leaves no usage
    // entry.
    if (const std::optional<AIUsage> usage = parseAIUsage(reply))
        logAIUsage(label, sentEffort, *usage, m_reportsFolder);
    return *content;
}

} // namespace quorlin::services
