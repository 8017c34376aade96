#include "wiki/wikifailuremessage.h"

#include "services/aifailure.h"
#include "services/airoute.h"
#include "services/chatcompletionerror.h"
#include "services/generationerror.h"
#include "services/httpclient.h"
#include "services/markdowngeneratorerror.h"
#include "services/nyraerror.h"
#include "storage/databaseerror.h"
#include "storage/storageerror.h"

#include <gtest/gtest.h>

#include <functional>

using namespace quorlin;
using services::HttpError;
using wiki::wikiFailureMessage;

namespace {

const QString network = QStringLiteral("네트워크가 끊겨 위키를 만들지 못했어요.");
const QString signIn = QStringLiteral("로그인이 필요해 위키를 만들지 못했어요.");
const QString generic = QStringLiteral("위키를 만들지 못했어요.");

HttpError transfer(HttpError::Kind kind)
{
    return HttpError{kind, QStringLiteral("detail")};
}

TEST(WikiFailureMessage, EachKindOfErrorHasItsText)
{
    const services::AIFailure proxied = services::AIFailure::parse(401, "{}", true);
    const services::AIFailure ownKey = services::AIFailure::parse(401, "{}", false);
    const services::AIFailure coded = services::AIFailure::parse(
        429, R"({"error":{"code":"insufficient_quota","message":"m"}})", false);
    const struct {
        const char *name;
        std::function<QString()> message;
        QString text;
    } cases[] = {
        {"proxied refusal", [&] { return wikiFailureMessage(proxied); }, proxied.proxiedStatusMessage()},
        {"own-key refusal", [&] { return wikiFailureMessage(ownKey); }, ownKey.ownKeyStatusMessage()},
        {"server code", [&] { return wikiFailureMessage(coded); }, coded.description()},
        {"refusal in a completion error",
         [&] { return wikiFailureMessage(services::ChatCompletionError(proxied)); }, proxied.proxiedStatusMessage()},
        {"refusal in a generation error",
         [&] { return wikiFailureMessage(services::GenerationError(ownKey)); }, ownKey.ownKeyStatusMessage()},
        {"cut-off generation",
         [] { return wikiFailureMessage(services::GenerationError(services::MarkdownGeneratorError::truncatedResponse())); },
         QStringLiteral("AI 응답이 중간에 끊겨 정리본을 만들지 못했어요.")},
        {"generation time-out",
         [] { return wikiFailureMessage(services::GenerationError(transfer(HttpError::Kind::timedOut))); }, network},
        {"empty input", [] { return wikiFailureMessage(services::MarkdownGeneratorError::emptyInput()); },
         QStringLiteral("정리할 내용이 없어요.")},
        {"invalid reply", [] { return wikiFailureMessage(services::MarkdownGeneratorError::invalidResponse()); },
         QStringLiteral("AI 응답을 해석하지 못했어요.")},
        {"unreadable completion",
         [] { return wikiFailureMessage(services::ChatCompletionError(services::NyraError::invalidResponse())); },
         QStringLiteral("AI 응답을 해석하지 못했어요.")},
        {"truncated reply", [] { return wikiFailureMessage(services::MarkdownGeneratorError::truncatedResponse()); },
         QStringLiteral("AI 응답이 중간에 끊겨 정리본을 만들지 못했어요.")},
        {"no network", [] { return wikiFailureMessage(services::ChatCompletionError(transfer(HttpError::Kind::network))); },
         network},
        {"time-out", [] { return wikiFailureMessage(services::ChatCompletionError(transfer(HttpError::Kind::timedOut))); },
         network},
        {"cancelled", [] { return wikiFailureMessage(services::ChatCompletionError(transfer(HttpError::Kind::cancelled))); },
         network},
        {"bare transfer error", [] { return wikiFailureMessage(transfer(HttpError::Kind::tooLarge)); }, network},
        {"signed out", [] { return wikiFailureMessage(services::AIRouteError::unauthorized()); }, signIn},
        {"signed out in a completion error",
         [] { return wikiFailureMessage(services::ChatCompletionError(services::AIRouteError::unauthorized())); }, signIn},
        {"database", [] { return wikiFailureMessage(storage::DatabaseError(5, QStringLiteral("busy"))); }, generic},
        {"page file", [] { return wikiFailureMessage(storage::StorageError::file(QStringLiteral("P.md"), QStringLiteral("full"))); },
         generic},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.message(), c.text);
    }
    EXPECT_NE(proxied.proxiedStatusMessage(), ownKey.ownKeyStatusMessage());
}

} // namespace
