/*
 * Checks how a failed note is classed and worded. One table pairs each failure with the expected
 * temporary flag, waiting flag and user message, and a single loop runs every row through the
 * classifying and wording functions. In the table a waiting failure is also a temporary one, but
 * not the reverse. A second test covers the JSON text that topics are turned into.
 */
#include "processing/processingfailure.h"

#include <gtest/gtest.h>

namespace quorlin::processing {
namespace {

using services::AIFailure;
using services::AIRouteError;
using services::HttpError;

AIFailure ai(int status, const char *code = nullptr, bool proxied = false)
{
    // A null code becomes nullopt rather than an empty string, so ai(429) carries no code and can
    // be judged only by its status.
    return AIFailure(status, code ? std::optional<QString>(QString::fromLatin1(code)) : std::nullopt,
                     std::nullopt, std::nullopt, proxied);
}

const QString network = QStringLiteral("네트워크가 끊겨 정리본을 만들지 못했어요.");
const QString signIn = QStringLiteral("로그인이 필요해 정리본을 만들지 못했어요.");
// Expected for both the oversized reply and the storage error, so a cause such as "disk full"
// stays out of the user's message.
const QString general = QStringLiteral("정리본을 만들지 못했어요.");

TEST(ProcessingFailure, ClassesAndMessages)
{
    struct Case {
        const char *name;
        ProcessingFailure failure;
        bool temporary;
        bool waiting;
        std::optional<QString> message; // none: the AI failure's own message
    };
    // The code can decide where the status does not: 400 with quota_exceeded waits, while 400 with
    // upstream_unreachable is only temporary. An unknown code on 500 still counts as temporary.
    const std::vector<Case> cases = {
        {"no sign-in", NoteGenerationError(AIRouteError::unauthorized()), true, true, signIn},
        {"refused connection", NoteGenerationError(HttpError{HttpError::Kind::network, {}}), true, true, network},
        {"time-out", NoteGenerationError(HttpError{HttpError::Kind::timedOut, {}}), true, false, network},
        {"oversized reply", NoteGenerationError(HttpError{HttpError::Kind::tooLarge, {}}), false, false, general},
        {"quota code on 400", NoteGenerationError(ai(400, "quota_exceeded")), true, true, std::nullopt},
        {"rate limited", NoteGenerationError(ai(429)), true, true, std::nullopt},
        {"forbidden", NoteGenerationError(ai(403)), true, true, std::nullopt},
        {"upstream code on 400", NoteGenerationError(ai(400, "upstream_unreachable")), true, false, std::nullopt},
        {"server error", NoteGenerationError(ai(502)), true, false, std::nullopt},
        {"unknown code judged by 500", NoteGenerationError(ai(500, "whatever")), true, false, std::nullopt},
        {"payload too large", NoteGenerationError(ai(413, "payload_too_large")), false, false, std::nullopt},
        {"not found", NoteGenerationError(ai(404)), false, false, std::nullopt},
        {"unreadable reply", NoteGenerationError(MarkdownGeneratorError::invalidResponse()), false, false,
         QStringLiteral("AI 응답을 해석하지 못했어요.")},
        {"cut-off reply", NoteGenerationError(MarkdownGeneratorError::truncatedResponse()), false, false,
         QStringLiteral("AI 응답이 중간에 끊겨 정리본을 만들지 못했어요.")},
        {"note file", storage::StorageError::file(QStringLiteral("/x"), QStringLiteral("disk full")), false,
         false, general},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(isTemporaryFailure(c.failure), c.temporary) << c.name;
        EXPECT_EQ(isWaitingFailure(c.failure), c.waiting) << c.name;
        // A row without a message must hold a NoteGenerationError wrapping an AIFailure: std::get
        // throws for the storage alternative, and the as() result is dereferenced unchecked.
        const QString expected = c.message ? *c.message
                                           : std::get<NoteGenerationError>(c.failure).as<AIFailure>()->errorDescription();
        EXPECT_EQ(processingErrorMessage(c.failure), expected) << c.name;
        // Only presence is checked here, so the description's wording can change freely.
        EXPECT_FALSE(failureDescription(c.failure).isEmpty()) << c.name;
    }
}

TEST(ProcessingFailure, TopicsAreACompactJsonArrayOrNone)
{
    EXPECT_EQ(topicsJSON({QStringLiteral("a"), QStringLiteral("b")}), QStringLiteral(R"(["a","b"])"));
    EXPECT_EQ(topicsJSON({QStringLiteral("따옴표\"")}), QStringLiteral(R"(["따옴표\""])"));
    // An empty list gives no value, not "[]".
    EXPECT_FALSE(topicsJSON({}).has_value());
}

} // namespace
} // namespace quorlin::processing
