#include "services/aikeycheck.h"
#include "services/aimode.h"
#include "services/airoute.h"
#include "services/aiusage.h"
#include "services/backendconfig.h"

#include "platform/credentialstore.h"
#include "platform/settings.h"
#include "support/datarootfixture.h"

#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

namespace quorlin::services {
namespace {

// Points the backend and OpenAI configuration at chosen values through the environment.
class AIRouteTest : public test::DataRootFixture {
protected:
    void SetUp() override
    {
        DataRootFixture::SetUp();
        qputenv("QUORLIN_BACKEND_URL", "http://127.0.0.1:4321/");
        qputenv("QUORLIN_OPENAI_BASE_URL", "http://127.0.0.1:4322");
    }
    void TearDown() override
    {
        qunsetenv("QUORLIN_BACKEND_URL");
        qunsetenv("QUORLIN_BACKEND_KEY");
        qunsetenv("QUORLIN_OPENAI_BASE_URL");
        DataRootFixture::TearDown();
    }
};

TEST_F(AIRouteTest, ProxyRouteAuthorisesWithTheSessionToken)
{
    const AIRoute route = AIRoute::proxy([](const CancellationToken &) { return std::optional<QString>(" tok "); });
    EXPECT_EQ(route.endpoint, QUrl("http://127.0.0.1:4321/functions/v1/ai-proxy"));
    EXPECT_TRUE(route.isProxied());
    EXPECT_EQ(route.authorize({}), QStringLiteral("Bearer  tok "));
    const auto header = route.authorizationHeader();
    ASSERT_TRUE(header.ok());
    EXPECT_EQ(header.value(), QStringLiteral("Bearer  tok "));
}

TEST_F(AIRouteTest, ProxyRouteWithoutASessionCannotAuthorise)
{
    for (const AIRoute &route : {AIRoute::proxy([](const CancellationToken &) { return std::optional<QString>(); }),
                                 AIRoute::proxy(nullptr)}) {
        EXPECT_FALSE(route.authorize({}).has_value());
        const auto header = route.authorizationHeader();
        ASSERT_FALSE(header.ok());
        EXPECT_EQ(header.error(), AIRouteError::unauthorized());
        EXPECT_EQ(header.error().description(),
                  QStringLiteral("로그인이 필요해요. 설정에서 다시 로그인하거나 OpenAI 키를 넣어 "
                                 "주세요."));
    }
}

TEST_F(AIRouteTest, OwnKeyRouteGoesStraightToOpenAI)
{
    const AIRoute route = AIRoute::ownKey(QStringLiteral("sk-1"));
    EXPECT_EQ(route.endpoint, QUrl("http://127.0.0.1:4322/v1/chat/completions"));
    EXPECT_FALSE(route.isProxied());
    EXPECT_EQ(route.authorize({}), QStringLiteral("Bearer sk-1"));
    EXPECT_EQ(AIRoute::ownKeyAuthorization(QStringLiteral("k"))({}), QStringLiteral("Bearer k"));
}

TEST_F(AIRouteTest, RequestsCarryOnlyTheRoutesCredential)
{
    const auto request = AIRoute::ownKey(QStringLiteral("sk-1")).makeRequest("{}", timeouts::chat);
    ASSERT_TRUE(request.ok());
    EXPECT_EQ(request->method, "POST");
    EXPECT_EQ(request->url, QUrl("http://127.0.0.1:4322/v1/chat/completions"));
    EXPECT_EQ(request->body, "{}");
    EXPECT_EQ(request->idleTimeoutSeconds, 60);
    using Headers = QList<QPair<QByteArray, QByteArray>>;
    EXPECT_EQ(request->headers, (Headers{{"Content-Type", "application/json"},
                                         {"Authorization", "Bearer sk-1"}}));

    const auto refused = AIRoute::proxy(nullptr).makeRequest("{}", timeouts::generation);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), AIRouteError::unauthorized());
}

TEST(AIRouteErrorTest, UnauthorizedValuesAreEqualAndHashAlike)
{
    const AIRouteError a = AIRouteError::unauthorized();
    const AIRouteError b;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_EQ(QSet<AIRouteError>({a, b}).size(), 1);
}

TEST_F(AIRouteTest, BackendConfigPrefersEnvironmentThenSettingsThenBuildDefault)
{
    platform::Settings::setValue(QStringLiteral("backend.baseURL"),
                                 QStringLiteral("https://settings.example"));
    platform::Settings::setValue(QStringLiteral("backend.publicKey"), QStringLiteral("settingskey"));
    qputenv("QUORLIN_BACKEND_KEY", "envkey");
    BackendConfig config = BackendConfig::current();
    EXPECT_EQ(config.baseUrl, QUrl("http://127.0.0.1:4321"));
    EXPECT_EQ(config.publicKey, QStringLiteral("envkey"));
    EXPECT_EQ(config.endpoint(backendpaths::usageReport),
              QUrl("http://127.0.0.1:4321/functions/v1/usage-report"));

    qunsetenv("QUORLIN_BACKEND_URL");
    qunsetenv("QUORLIN_BACKEND_KEY");
    config = BackendConfig::current();
    EXPECT_EQ(config.baseUrl, QUrl("https://settings.example"));
    EXPECT_EQ(config.publicKey, QStringLiteral("settingskey"));

    platform::Settings::remove(QStringLiteral("backend.baseURL"));
    EXPECT_EQ(BackendConfig::current().baseUrl.scheme(), QStringLiteral("https"));
}

TEST_F(AIRouteTest, UnusableBaseUrlsAreSkipped)
{
    platform::Settings::setValue(QStringLiteral("openAI.baseURL"),
                                 QStringLiteral("https://openai.example//"));
    // Plain http to another machine would carry keys in clear text.
    for (const char *bad : {"http://example.com", "ftp://127.0.0.1", "not a url", "",
                            "https://host.example/?q=1"}) {
        SCOPED_TRACE(bad);
        qputenv("QUORLIN_OPENAI_BASE_URL", bad);
        EXPECT_EQ(openAIBaseUrl(), QUrl("https://openai.example"));
    }
    for (const char *good : {"http://localhost:9", "http://[::1]:9", "https://x.example:8443"}) {
        SCOPED_TRACE(good);
        qputenv("QUORLIN_OPENAI_BASE_URL", good);
        EXPECT_EQ(openAIBaseUrl(), QUrl(good));
    }
}

QStringList capturedLogLines;

void captureLogLine(QtMsgType, const QMessageLogContext &, const QString &message)
{
    capturedLogLines.append(message);
}

// Keys and tokens meet every path that logs here: unusable addresses that hold them, a request
// that fails in transport, and a usage line. None may reach the system log.
TEST_F(AIRouteTest, NoLogLineCarriesAKeyOrToken)
{
    const QString secret = QStringLiteral("sk-sekrit-4711");
    const QByteArray secretBytes = secret.toUtf8();
    qputenv("QUORLIN_BACKEND_URL", "http://user:" + secretBytes + "@example.com");
    qputenv("QUORLIN_OPENAI_BASE_URL", "ftp://" + secretBytes + "@127.0.0.1");
    qputenv("QUORLIN_BACKEND_KEY", secretBytes);
    platform::Settings::setValue(QStringLiteral("backend.baseURL"),
                                 QStringLiteral("https://x.example/?key=") + secret);
    platform::Settings::setValue(QStringLiteral("openAI.baseURL"), QStringLiteral("http://") + secret);

    capturedLogLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(&captureLogLine);
    (void)BackendConfig::current();
    const AIRoute proxy = AIRoute::proxy([secret](const CancellationToken &) { return std::optional<QString>(secret); });
    (void)proxy.makeRequest("{}", timeouts::chat);
    (void)AIRoute::ownKey(secret).makeRequest("{}", timeouts::chat);
    (void)AIKeyCheck::check(QUrl("http://127.0.0.1:1/v1/chat/completions"), secret,
                            QStringLiteral("gpt-6-nyra"));
    logAIUsage(QStringLiteral("chat"), QStringLiteral("low"), {1, 1, 0}, QString());
    qInstallMessageHandler(previous);

    // The unusable addresses and the usage line were logged, so the capture saw them.
    EXPECT_GE(capturedLogLines.size(), 5);
    for (const QString &line : std::as_const(capturedLogLines))
        EXPECT_FALSE(line.contains(secret)) << line.toStdString();
}

// The mode reads the keychain; the test main runs inside a private keyring.
TEST_F(AIRouteTest, ModeFollowsTheStoredKeyThenTheSignInState)
{
    const QString account = platform::credentials::openAIKeyAccount;
    struct Case {
        std::optional<QByteArray> stored;
        bool signedIn;
        AIMode expected;
    };
    const Case cases[] = {
        {QByteArray("k"), true, AIMode::ownKey},
        {QByteArray("k"), false, AIMode::ownKey},
        {QByteArray("   "), false, AIMode::ownKey},
        {QByteArray(""), true, AIMode::account},
        {QByteArray(""), false, AIMode::none},
        {std::nullopt, true, AIMode::account},
        {std::nullopt, false, AIMode::none},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.value_or("<none>").toStdString() + (c.signedIn ? " in" : " out"));
        ASSERT_TRUE(platform::deleteCredential(account));
        if (c.stored) {
            ASSERT_TRUE(platform::saveCredentialBytesForTesting(*c.stored, account));
        }
        EXPECT_EQ(currentAIMode(c.signedIn), c.expected);
    }
    ASSERT_TRUE(platform::deleteCredential(account));
}

TEST(AIModeTest, EveryModeHasItsDescription)
{
    EXPECT_EQ(description(AIMode::ownKey),
              QStringLiteral("내 OpenAI 키로 바로 써요. 비용은 OpenAI 계정으로 청구되고, 아래 "
                             "Quorlin 사용량에는 잡히지 않아요. 계정 한도를 쓰려면 키를 삭제하세요."));
    EXPECT_EQ(description(AIMode::account),
              QStringLiteral("Quorlin 계정으로 써요. 사용량은 계정 한도에서 빠져요."));
    EXPECT_EQ(description(AIMode::none),
              QStringLiteral("AI 정리와 답변을 쓰려면 로그인하거나 OpenAI 키를 넣어 주세요. "
                             "저장·검색은 그대로 돼요."));
}

} // namespace
} // namespace quorlin::services
