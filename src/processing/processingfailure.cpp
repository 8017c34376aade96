/*
 * Sorts a processing failure into temporary, waiting or final and words it for the user and for
 * the detailed description. The small helpers first narrow the variant to a generation error and
 * then to its cause, giving null when it is something else, so the public functions can test
 * causes in turn. A storage error matches none of the three classes.
 */
#include "processing/processingfailure.h"

#include "storage/recordrow.h"


namespace quorlin::processing {

namespace {

using services::AIFailure;
using services::AIRouteError;
using services::HttpError;

const NoteGenerationError *generationError(const ProcessingFailure &failure)
{
    return std::get_if<NoteGenerationError>(&failure);
}

// The transfer errors that stand for a lost or unreachable connection. An oversized reply is the
// server's answer, not the network's, and is judged like any other error.
const HttpError *networkError(const ProcessingFailure &failure)
{
    const NoteGenerationError *generation = generationError(failure);
    const HttpError *transfer = generation ? generation->as<HttpError>() : nullptr;
    // With null here, an oversized reply is neither temporary nor waiting, and it gets the general
    // message instead of the one about the network.
    if (!transfer || transfer->kind == HttpError::Kind::tooLarge)
        return nullptr;
    return transfer;
}

const AIFailure *aiFailure(const ProcessingFailure &failure)
{
    const NoteGenerationError *generation = generationError(failure);
    return generation ? generation->as<AIFailure>() : nullptr;
}

bool isRouteError(const ProcessingFailure &failure)
{
    const NoteGenerationError *generation = generationError(failure);
    return generation && generation->as<AIRouteError>();
}

// An exact, case-sensitive match against the list; a failure that carries no code matches nothing.
bool hasCode(const AIFailure &ai, std::initializer_list<const char *> codes)
{
    if (!ai.code)
        return false;
    for (const char *code : codes) {
        if (*ai.code == QLatin1String(code))
            return true;
    }
    return false;
}

bool isWaitingStatus(int status)
{
    return status == 401 || status == 403 || status == 429;
}

} // namespace

bool isTemporaryFailure(const ProcessingFailure &failure)
{
    if (isRouteError(failure) || networkError(failure))
        return true;
    if (const AIFailure *ai = aiFailure(failure)) {
        // The code counts besides the status, so "rate_limited" is temporary even when it comes
        // with status 400.
        if (hasCode(*ai, {"quota_exceeded", "rate_limited", "unauthenticated", "upstream_unreachable"}))
            return true;
        return isWaitingStatus(ai->status) || ai->status >= 500;
    }
    return false;
}

// Whatever is waiting is also temporary, but not the reverse. A timed-out transfer, the code
// "upstream_unreachable" or a status of 503 is temporary without being waiting. A cause added here
// belongs in isTemporaryFailure() as well to keep that relation.
bool isWaitingFailure(const ProcessingFailure &failure)
{
    if (isRouteError(failure))
        return true;
    if (const HttpError *transfer = networkError(failure))
        return transfer->kind != HttpError::Kind::timedOut;
    if (const AIFailure *ai = aiFailure(failure)) {
        if (hasCode(*ai, {"quota_exceeded", "rate_limited", "unauthenticated"}))
            return true;
        return isWaitingStatus(ai->status);
    }
    return false;
}

bool isFinalFailure(const ProcessingFailure &failure)
{
    const NoteGenerationError *generation = generationError(failure);
    const auto *reply = generation ? generation->as<MarkdownGeneratorError>() : nullptr;
    return reply && reply->kind() == MarkdownGeneratorError::Kind::inputTooLarge;
}

QString processingErrorMessage(const ProcessingFailure &failure)
{
    if (const AIFailure *ai = aiFailure(failure))
        return ai->errorDescription();
    if (const NoteGenerationError *generation = generationError(failure)) {
        if (const auto *reply = generation->as<MarkdownGeneratorError>())
            return reply->description();
        // Reached by timeouts too, since networkError() leaves out only oversized replies.
        if (networkError(failure))
            return QStringLiteral("네트워크가 끊겨 정리본을 만들지 못했어요.");
        if (generation->as<AIRouteError>())
            return QStringLiteral("로그인이 필요해 정리본을 만들지 못했어요.");
    }
    return QStringLiteral("정리본을 만들지 못했어요.");
}

QString failureDescription(const ProcessingFailure &failure)
{
    if (const NoteGenerationError *generation = generationError(failure)) {
        // Asks for the transfer error directly, not through networkError(), so the detail of an
        // oversized reply is included as well.
        if (const HttpError *transfer = generation->as<HttpError>(); transfer && !transfer->detail.isEmpty())
            return generation->description() + QStringLiteral(" (") + transfer->detail + QLatin1Char(')');
        return generation->description();
    }
    // std::get throws if the variant holds another type, so this relies on a storage error being
    // the only alternative left. A new alternative needs its own branch above.
    const auto &storageError = std::get<storage::StorageError>(failure);
    return storageError.description() + QStringLiteral(" (") + storageError.reason() + QLatin1Char(')');
}

std::optional<QString> topicsJSON(const QStringList &tags)
{
    // No tags give no value at all, which stays distinct from the text of an empty JSON array.
    if (tags.isEmpty())
        return std::nullopt;
    return storage::recordrow::jsonArrayText(tags);
}

} // namespace quorlin::processing
