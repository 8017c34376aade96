#include "services/authsession.h"
#include "services/pkce.h"

#include "authtesting.h"
#include "support/fakebackendserver.h"

#include <QJsonDocument>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace quorlin::services {
namespace {

const QDateTime kSessionNow = QDateTime::fromString(QStringLiteral("2031-05-01T09:00:00.000Z"), Qt::ISODateWithMs);

QJsonObject parse(const std::string &json)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
}

AuthSession sampleSession(std::optional<QString> email)
{
    AuthSession session;
    session.accessToken = QStringLiteral("access-1");
    session.refreshToken = QStringLiteral("refresh-1");
    session.expiresAt = kSessionNow.addMSecs(1234567);
    session.userId = QStringLiteral("user-1");
    session.email = std::move(email);
    return session;
}

class AuthSessionKeychainTest : public ::testing::Test {
protected:
    void TearDown() override { testing::removeItems(m_keychain); }
    AuthKeychain m_keychain = testing::uniqueKeychain();
};

TEST_F(AuthSessionKeychainTest, SavedSessionLoadsBackEqual)
{
    for (const std::optional<QString> &email :
         {std::optional<QString>(QStringLiteral("me@example.com")), std::optional<QString>()}) {
        const AuthSession session = sampleSession(email);
        ASSERT_TRUE(session.save(m_keychain));
        EXPECT_EQ(AuthSession::load(m_keychain), session);
        const QJsonObject stored =
            QJsonDocument::fromJson(platform::readCredential(m_keychain.sessionAccount)->toUtf8()).object();
        EXPECT_EQ(stored.contains(QStringLiteral("email")), email.has_value());
        // Seconds since 2001-01-01T00:00:00Z, as a plain number.
        EXPECT_DOUBLE_EQ(stored.value(QStringLiteral("expiresAt")).toDouble(),
                         session.expiresAt.toMSecsSinceEpoch() / 1000.0 - 978307200.0);
    }
}

TEST_F(AuthSessionKeychainTest, DamagedItemsLoadAsNoneAndStayInPlace)
{
    const char *damaged[] = {
        R"({"accessToken":"a","refreshToken":"r","expiresAt":"12","userId":"u"})",
        R"({"accessToken":"a","refreshToken":"r","expiresAt":12})",
        R"({"accessToken":"a","refreshToken":"r","expiresAt":12,"userId":"u","email":5})",
        R"({"accessToken":1,"refreshToken":"r","expiresAt":12,"userId":"u"})",
        R"(["accessToken"])",
        "not json",
    };
    for (const char *text : damaged) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(platform::saveCredential(QString::fromUtf8(text), m_keychain.sessionAccount));
        EXPECT_EQ(AuthSession::load(m_keychain), std::nullopt);
        EXPECT_EQ(platform::readCredential(m_keychain.sessionAccount), QString::fromUtf8(text));
    }
    ASSERT_TRUE(platform::saveCredentialBytesForTesting(QByteArray("\xff\xfe{}", 4),
                                                        m_keychain.sessionAccount));
    EXPECT_EQ(AuthSession::load(m_keychain), std::nullopt);
    ASSERT_TRUE(platform::deleteCredential(m_keychain.sessionAccount));
    EXPECT_EQ(AuthSession::load(m_keychain), std::nullopt);
}

TEST(AuthSessionTest, NullEmailLoadsAsNoEmail)
{
    const auto session = AuthSession::fromJson(
        R"({"accessToken":"a","refreshToken":"r","expiresAt":0.5,"userId":"u","email":null})");
    ASSERT_TRUE(session);
    EXPECT_EQ(session->email, std::nullopt);
    EXPECT_EQ(session->expiresAt.toMSecsSinceEpoch(), 978307200500);
}

// A damaged item's expiry far outside any real date is bounded, never converted blindly.
TEST(AuthSessionTest, HugeStoredExpiryIsClampedToAValidDate)
{
    const struct {
        const char *expiresAt;
        bool isFuture;
    } cases[] = {
        {"1e300", true},
        {"1.7976931348623157e308", true},
        {"9.3e15", true},
        {"-1e300", false},
        {"-9.3e15", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expiresAt);
        const QByteArray json = QByteArray(R"({"accessToken":"a","refreshToken":"r","expiresAt":)")
            + c.expiresAt + R"(,"userId":"u"})";
        const auto session = AuthSession::fromJson(json);
        ASSERT_TRUE(session);
        ASSERT_TRUE(session->expiresAt.isValid());
        if (c.isFuture) {
            EXPECT_GT(session->expiresAt, kSessionNow.addYears(150));
            EXPECT_FALSE(session->isDueForRefresh(kSessionNow));
        } else {
            EXPECT_LT(session->expiresAt, kSessionNow.addYears(-150));
            EXPECT_TRUE(session->isDueForRefresh(kSessionNow));
        }
        // The clamped session stores and loads back as the same date.
        EXPECT_EQ(AuthSession::fromJson(session->toJson())->expiresAt, session->expiresAt);
    }
}

TEST(AuthSessionTest, RefreshIsDueFromSixtySecondsBeforeExpiry)
{
    AuthSession session = sampleSession(std::nullopt);
    session.expiresAt = kSessionNow;
    EXPECT_FALSE(session.isDueForRefresh(kSessionNow.addSecs(-61)));
    EXPECT_TRUE(session.isDueForRefresh(kSessionNow.addSecs(-60)));
    EXPECT_TRUE(session.isDueForRefresh(kSessionNow.addSecs(-59)));
    EXPECT_TRUE(session.isDueForRefresh(kSessionNow.addSecs(10)));
}

TEST(AuthSessionTest, TokenResponseLifetime)
{
    struct Case {
        std::string extra;
        qint64 expectedSeconds;
    };
    const std::string user = R"("user":{"id":"u1"})";
    const Case cases[] = {
        {user, 3600},
        {user + R"(,"expires_in":"120")", 3600},
        {user + R"(,"expires_in":120)", 120},
        {user + R"(,"expires_in":0)", 0},
        {user + R"(,"expires_in":-5)", -5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.extra);
        const auto session =
            AuthSession::fromTokenResponse(parse(test::tokenResponse("a", "r", c.extra)), kSessionNow);
        ASSERT_TRUE(session);
        EXPECT_EQ(session->expiresAt, kSessionNow.addSecs(c.expectedSeconds));
    }
    const auto absurd = AuthSession::fromTokenResponse(
        parse(test::tokenResponse("a", "r", user + R"(,"expires_in":1e300)")), kSessionNow);
    ASSERT_TRUE(absurd);
    EXPECT_TRUE(absurd->expiresAt.isValid());
    EXPECT_GT(absurd->expiresAt, kSessionNow.addYears(99));
    const auto halfSecond = AuthSession::fromTokenResponse(
        parse(test::tokenResponse("a", "r", user + R"(,"expires_in":0.5)")), kSessionNow);
    ASSERT_TRUE(halfSecond);
    EXPECT_EQ(halfSecond->expiresAt, kSessionNow.addMSecs(500));
}

TEST(AuthSessionTest, TokenResponseIdentity)
{
    const std::string jwt = test::makeJwt(R"({"sub":"from-token","email":"token@example.com"})");
    struct Case {
        std::string json;
        std::optional<QString> userId; // none: no session
        std::optional<QString> email;
    };
    const Case cases[] = {
        {test::tokenResponse(jwt, "r", R"("user":{"id":"u1","email":"user@example.com"})"),
         QStringLiteral("u1"), QStringLiteral("user@example.com")},
        {test::tokenResponse(jwt, "r", R"("user":{"email":"user@example.com"})"),
         QStringLiteral("from-token"), QStringLiteral("user@example.com")},
        {test::tokenResponse(jwt, "r", R"("user":{"id":"u1"})"), QStringLiteral("u1"),
         QStringLiteral("token@example.com")},
        {test::tokenResponse("opaque-token", "r", R"("user":{"id":"u1"})"), QStringLiteral("u1"),
         std::nullopt},
        {test::tokenResponse(jwt, "r", R"("user":"u1")"), QStringLiteral("from-token"),
         QStringLiteral("token@example.com")},
        // Both tokens present, but no user id anywhere.
        {test::tokenResponse("opaque-token", "r", R"("user":{"email":"x@example.com"})"),
         std::nullopt, std::nullopt},
        {test::tokenResponse("", "r", R"("user":{"id":"u1"})"), std::nullopt, std::nullopt},
        {test::tokenResponse(jwt, "", R"("user":{"id":"u1"})"), std::nullopt, std::nullopt},
        {R"({"refresh_token":"r","user":{"id":"u1"}})", std::nullopt, std::nullopt},
        {R"({"access_token":5,"refresh_token":"r","user":{"id":"u1"}})", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const auto session = AuthSession::fromTokenResponse(parse(c.json), kSessionNow);
        ASSERT_EQ(session.has_value(), c.userId.has_value());
        if (!session)
            continue;
        EXPECT_EQ(session->userId, *c.userId);
        EXPECT_EQ(session->email, c.email);
    }
}

TEST(JwtClaimsTest, ReadsSubAndEmailOnly)
{
    const auto claims = jwtClaims(QString::fromStdString(
        test::makeJwt(R"({"sub":"s-1","email":"e@example.com","exp":1})")));
    ASSERT_TRUE(claims);
    EXPECT_EQ(claims->sub, QStringLiteral("s-1"));
    EXPECT_EQ(claims->email, QStringLiteral("e@example.com"));

    // A payload of 22 characters needs two "=" of padding.
    const QString payload22 = QStringLiteral("eyJzdWIiOiJhYmNkZWYifQ");
    ASSERT_EQ(payload22.size(), 22);
    const auto padded = jwtClaims(QStringLiteral("h.") + payload22 + QStringLiteral(".s"));
    ASSERT_TRUE(padded);
    EXPECT_EQ(padded->sub, QStringLiteral("abcdef"));
    EXPECT_EQ(padded->email, std::nullopt);
    // Empty pieces are dropped before the payload is chosen.
    EXPECT_TRUE(jwtClaims(QStringLiteral("h..") + payload22));
}

TEST(JwtClaimsTest, UnreadableTokensGiveNone)
{
    const QString invalid[] = {
        QString(),
        QStringLiteral("onlyonepiece"),
        QStringLiteral("h.eyJzdWIi*iJhIn0.s"),
        QStringLiteral("h.한글.s"),
        QString::fromStdString(test::makeJwt(R"({"sub":5})")),
        QString::fromStdString(test::makeJwt(R"(["sub"])")),
        QString::fromStdString(test::makeJwt("not json")),
    };
    for (const QString &token : invalid) {
        SCOPED_TRACE(token.toStdString());
        EXPECT_EQ(jwtClaims(token).has_value(), false);
    }
}

TEST(PkceTest, VerifiersAreFreshBase64UrlOf43Characters)
{
    const QRegularExpression alphabet(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
    const QString first = makePKCEVerifier();
    const QString second = makePKCEVerifier();
    EXPECT_NE(first, second);
    for (const QString &verifier : {first, second}) {
        EXPECT_TRUE(alphabet.match(verifier).hasMatch()) << verifier.toStdString();
        EXPECT_TRUE(alphabet.match(pkceChallenge(verifier)).hasMatch());
    }
}

TEST(PkceTest, ChallengeIsS256OfTheVerifier)
{
    // The example of RFC 7636, appendix B.
    EXPECT_EQ(pkceChallenge(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
              QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
}

} // namespace
} // namespace quorlin::services
