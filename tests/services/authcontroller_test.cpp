#include "services/authcontroller.h"

#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "services/authlink.h"
#include "services/pkce.h"

#include "authfixture.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>

namespace quorlin::services {
namespace {

using test::FakeBackendServer;
using State = AuthController::State;

using testing::callback;
using testing::kNewAccess;
using testing::kNow;

class AuthControllerTest : public testing::AuthFixture {};

TEST_F(AuthControllerTest, InitialStateFollowsTheStoredSession)
{
    EXPECT_EQ(controller().state(), State::signedOut());
    m_controller.reset();

    storeSession(-3600, std::nullopt); // expired sessions count too
    EXPECT_EQ(controller().state(), State::signedIn(std::nullopt));
    m_controller.reset();

    ASSERT_TRUE(platform::saveCredential(QStringLiteral("{\"accessToken\":1}"), m_keychain.sessionAccount));
    EXPECT_EQ(controller().state(), State::signedOut());
    EXPECT_EQ(controller().lastError(), std::nullopt);
}

TEST_F(AuthControllerTest, StartSignInKeepsAVerifierAndOpensTheAuthorizeAddress)
{
    storeSession(3600);
    controller().startSignIn();

    EXPECT_EQ(controller().state(), State::authorizing());
    const std::optional<QString> verifier = storedVerifier();
    ASSERT_TRUE(verifier);
    ASSERT_EQ(m_opened.size(), 1);
    const QUrl url = m_opened.first();
    EXPECT_EQ(url.path(), QStringLiteral("/auth/v1/authorize"));
    const QList<QPair<QString, QString>> expected = {
        {QStringLiteral("provider"), QStringLiteral("google")},
        {QStringLiteral("redirect_to"), authlink::webCallbackAddress},
        {QStringLiteral("code_challenge"), pkceChallenge(*verifier)},
        {QStringLiteral("code_challenge_method"), QStringLiteral("s256")},
    };
    EXPECT_EQ(QUrlQuery(url).queryItems(QUrl::FullyDecoded), expected);

    // A second sign-in replaces the verifier.
    controller().startSignIn();
    EXPECT_NE(storedVerifier(), verifier);
}

TEST_F(AuthControllerTest, StartSignInFailuresOpenNothing)
{
    refuseSaves(m_keychain.verifierAccount);
    controller().startSignIn();
    EXPECT_EQ(controller().lastError(), QStringLiteral("로그인을 준비하지 못했어요."));
    EXPECT_EQ(controller().state(), State::signedOut());
    m_controller.reset();

    m_keychain = testing::uniqueKeychain();
    m_config.baseUrl = QUrl();
    controller().startSignIn();
    EXPECT_EQ(controller().lastError(), QStringLiteral("로그인 주소를 만들지 못했어요."));
    EXPECT_EQ(controller().state(), State::signedOut());
    EXPECT_TRUE(storedVerifier());
    EXPECT_TRUE(m_opened.isEmpty());
}

// A desktop without a browser: the sign-in keeps waiting for its callback, says why nothing
// opened and offers the address; the next step that leaves authorizing takes the address away.
TEST_F(AuthControllerTest, ABrowserThatCannotOpenLeavesTheAddressToCopy)
{
    m_browserOpens = false;
    controller().startSignIn();
    ASSERT_EQ(m_opened.size(), 1);
    EXPECT_EQ(controller().state(), State::authorizing());
    EXPECT_EQ(controller().lastError(),
              QStringLiteral("브라우저를 열지 못했어요. 아래 로그인 주소를 복사해 브라우저에서 열어 주세요."));
    EXPECT_EQ(controller().unopenedSignInUrl(), m_opened.first());

    controller().cancelSignIn();
    EXPECT_EQ(controller().unopenedSignInUrl(), std::nullopt);
    EXPECT_EQ(controller().lastError(), std::nullopt);

    // Signed in before, the same.
    storeSession(3600);
    controller().startSignIn();
    ASSERT_EQ(controller().unopenedSignInUrl(), m_opened.last());
    controller().cancelSignIn();
    EXPECT_EQ(controller().state(), State::signedIn(QStringLiteral("old@example.com")));
    EXPECT_EQ(controller().unopenedSignInUrl(), std::nullopt);
    EXPECT_EQ(controller().lastError(), std::nullopt);

    m_browserOpens = true;
    controller().startSignIn();
    EXPECT_EQ(controller().state(), State::authorizing());
    EXPECT_EQ(controller().lastError(), std::nullopt);
    EXPECT_EQ(controller().unopenedSignInUrl(), std::nullopt);
}

TEST_F(AuthControllerTest, CancelSignInDropsTheVerifier)
{
    controller().startSignIn();
    controller().cancelSignIn();
    EXPECT_EQ(controller().state(), State::signedOut());
    EXPECT_EQ(storedVerifier(), std::nullopt);

    storeSession(3600);
    controller().startSignIn();
    controller().cancelSignIn();
    EXPECT_EQ(controller().state(), State::signedIn(QStringLiteral("old@example.com")));
}

TEST_F(AuthControllerTest, LinksOtherThanTheCallbackChangeNothing)
{
    controller().startSignIn();
    QSignalSpy errors(&controller(), &AuthController::lastErrorChanged);
    for (const char *link : {"https://auth/callback?code=c", "auth/callback?code=c",
                             "quorlin://evil/callback?code=c", "quorlin://auth/other?code=c",
                             "quorlin://auth/callback/x?error=e", "quorlinx://auth/callback?code=c"}) {
        SCOPED_TRACE(link);
        EXPECT_FALSE(controller().handleAuthCallback(QUrl(QString::fromUtf8(link))));
    }
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(errors.count(), 0);
    EXPECT_EQ(controller().state(), State::authorizing());
    EXPECT_TRUE(storedVerifier());
    EXPECT_TRUE(m_server.requests(FakeBackendServer::pkceGrant).empty());
}

// Links reach the program from any page or process: a callback without a code ends only a
// sign-in started here that waits for it, and says so in the program's own words, never the
// link's.
TEST_F(AuthControllerTest, CallbacksWithoutACodeEndOnlyAWaitingSignInInTheProgramsWords)
{
    enum class Before { signedOut, signedIn, waiting };
    struct Case {
        QString link;
        Before before;
        std::optional<QString> message; // none: the link is not acted on
    };
    const QString planted = QStringLiteral("세션이 만료됐어요. evil.example 에서 다시 로그인하세요");
    const QString plantedQuery = QStringLiteral("error=access_denied&error_description=")
                                 + QString::fromLatin1(QUrl::toPercentEncoding(planted));
    const QString refused = QStringLiteral("로그인을 마치지 못했어요.");
    const QString signupOff = QStringLiteral("지금은 새 계정을 만들 수 없어요.");
    const QString unreadable = QStringLiteral("로그인 정보를 읽지 못했어요. 다시 로그인해 주세요.");
    const Case cases[] = {
        {QStringLiteral("?error=access_denied"), Before::waiting, refused},
        {QStringLiteral("#") + plantedQuery, Before::waiting, refused},
        {QStringLiteral("?error=x&error_code=signup_disabled&error_description=Signups+off"), Before::waiting, signupOff},
        {QStringLiteral("?error=access_denied&code=c"), Before::waiting, refused},
        {QStringLiteral("?state=x"), Before::waiting, unreadable},
        {QStringLiteral("?") + plantedQuery, Before::signedOut, std::nullopt},
        {QStringLiteral("?") + plantedQuery, Before::signedIn, std::nullopt},
        {QStringLiteral("?error=x&error_code=signup_disabled"), Before::signedIn, std::nullopt},
        {QStringLiteral("?error=access_denied&code=c"), Before::signedOut, std::nullopt},
        {QStringLiteral("?state=x"), Before::signedIn, std::nullopt},
        {QStringLiteral("?state=x"), Before::signedOut, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link.toStdString() + " before " + std::to_string(int(c.before)));
        resetController();
        testing::removeItems(m_keychain);
        if (c.before == Before::signedIn)
            storeSession(3600);
        if (c.before == Before::waiting)
            controller().startSignIn();
        const State before = controller().state();
        QSignalSpy errors(&controller(), &AuthController::lastErrorChanged);
        EXPECT_EQ(controller().handleAuthCallback(callback(c.link)), c.message.has_value());
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(controller().lastError(), c.message);
        EXPECT_EQ(errors.count(), c.message ? 1 : 0);
        // An error ends the waiting sign-in; a link with neither leaves it waiting.
        const bool ends = c.message && c.message != unreadable;
        EXPECT_EQ(controller().state(), ends ? State::signedOut() : before);
    }
    EXPECT_TRUE(m_server.requests(FakeBackendServer::pkceGrant).empty());
}

// The opener answers when the desktop's handler has finished, possibly seconds later: only the
// sign-in it was opened for, still waiting for its callback, offers the address to copy.
TEST_F(AuthControllerTest, ALateAnswerThatNoBrowserOpenedCountsOnlyWhileItsSignInWaits)
{
    m_answerLater = true;
    const QString notOpened =
        QStringLiteral("브라우저를 열지 못했어요. 아래 로그인 주소를 복사해 브라우저에서 열어 주세요.");
    const struct {
        const char *what;
        std::function<void()> meanwhile;
        bool opened;
        bool shown;
    } cases[] = {
        {"nothing happened", [] {}, false, true},
        {"the handler opened it", [] {}, true, false},
        {"the sign-in was cancelled", [this] { controller().cancelSignIn(); }, false, false},
        {"another sign-in began", [this] { controller().startSignIn(); }, false, false},
        {"its callback came", [this] { controller().handleAuthCallback(callback(QStringLiteral("?code=c"))); },
         false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        resetController();
        testing::removeItems(m_keychain);
        m_opened.clear();
        m_openerAnswers.clear();
        controller().startSignIn();
        ASSERT_EQ(m_openerAnswers.size(), 1);
        EXPECT_EQ(controller().unopenedSignInUrl(), std::nullopt);
        EXPECT_EQ(controller().lastError(), std::nullopt);
        c.meanwhile();
        m_openerAnswers.first()(c.opened);
        EXPECT_EQ(controller().unopenedSignInUrl(), c.shown ? std::optional<QUrl>(m_opened.first()) : std::nullopt);
        EXPECT_EQ(controller().lastError() == notOpened, c.shown);
    }

    // The later sign-in's own answer still counts.
    ASSERT_EQ(m_openerAnswers.size(), 1);
    resetController();
    m_openerAnswers.clear();
    controller().startSignIn();
    controller().startSignIn();
    ASSERT_EQ(m_openerAnswers.size(), 2);
    m_openerAnswers.at(1)(false);
    EXPECT_EQ(controller().unopenedSignInUrl(), m_opened.last());

    // An answer that comes after the controller is gone is dropped.
    const std::function<void(bool)> late = m_openerAnswers.at(0);
    resetController();
    late(false);
}

TEST_F(AuthControllerTest, CodeLinkExchangesTheCodeAndStoresTheSession)
{
    m_server.setReply(FakeBackendServer::pkceGrant,
                      {200, test::tokenResponse(kNewAccess, "refresh-new", R"("expires_in":120)")});
    QSignalSpy posted(&platform::EventBus::instance(), &platform::EventBus::posted);
    controller().startSignIn();
    const QString verifier = *storedVerifier();

    exchange(callback(QStringLiteral("?code=from-query#code=from-fragment")));

    const auto requests = m_server.requests(FakeBackendServer::pkceGrant);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("apikey"), "public-key");
    EXPECT_EQ(requests[0].header("content-type"), "application/json");
    const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(requests[0].body)).object();
    EXPECT_EQ(body.value(QStringLiteral("auth_code")).toString(), QStringLiteral("from-fragment"));
    EXPECT_EQ(body.value(QStringLiteral("code_verifier")).toString(), verifier);

    EXPECT_EQ(controller().state(), State::signedIn(QStringLiteral("new@example.com")));
    EXPECT_EQ(controller().lastError(), std::nullopt);
    EXPECT_FALSE(controller().isWorking());
    EXPECT_EQ(storedVerifier(), std::nullopt);
    const std::optional<AuthSession> stored = AuthSession::load(m_keychain);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->accessToken, QString::fromStdString(kNewAccess));
    EXPECT_EQ(stored->userId, QStringLiteral("user-9"));
    EXPECT_EQ(stored->expiresAt, kNow.addSecs(120));
    EXPECT_EQ(authEvents(posted), 1);
}

TEST_F(AuthControllerTest, FailedExchangesSettleTheStateAndDropTheVerifier)
{
    struct Case {
        const char *name;
        FakeBackendServer::Reply reply;
        QString message;
    };
    const Case cases[] = {
        {"signup disabled", {400, R"({"msg":"Signups not allowed","error_code":"signup_disabled"})"},
         QStringLiteral("지금은 새 계정을 만들 수 없어요.")},
        {"message only", {400, R"({"msg":"Invalid code"})"}, QStringLiteral("Invalid code")},
        {"description first", {401, R"({"message":"m","error_description":"d"})"}, QStringLiteral("d")},
        {"empty 500", {500, ""}, QStringLiteral("로그인을 마치지 못했어요.")},
        {"no tokens", {200, R"({"user":{"id":"u"}})"}, QStringLiteral("로그인 응답을 읽지 못했어요.")},
        {"unreadable token, no user id",
         {200, test::tokenResponse("not-a-jwt", "r", R"("expires_in":"3600")")},
         QStringLiteral("로그인 응답을 읽지 못했어요.")},
        {"not json", {200, "<html></html>", "text/html"}, QStringLiteral("로그인 응답을 읽지 못했어요.")},
    };
    QSignalSpy posted(&platform::EventBus::instance(), &platform::EventBus::posted);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_server.setReply(FakeBackendServer::pkceGrant, c.reply);
        controller().startSignIn();
        exchange(callback(QStringLiteral("?code=c")));
        EXPECT_EQ(controller().lastError(), c.message);
        EXPECT_EQ(controller().state(), State::signedOut());
        EXPECT_EQ(storedVerifier(), std::nullopt);
        EXPECT_EQ(AuthSession::load(m_keychain), std::nullopt);
    }
    EXPECT_EQ(authEvents(posted), 0);

    // A failed sign-in keeps an earlier session.
    storeSession(3600);
    m_server.stop();
    controller().startSignIn();
    exchange(callback(QStringLiteral("?code=c")));
    EXPECT_EQ(controller().lastError(), QStringLiteral("네트워크를 확인해 주세요."));
    EXPECT_EQ(controller().state(), State::signedOut());
    EXPECT_EQ(AuthSession::load(m_keychain)->accessToken, QStringLiteral("access-old"));
}

// A code that no sign-in of this program waits for is neither sent nor told: any page or process
// can send one, to sign the user in to an account of its own choosing.
TEST_F(AuthControllerTest, CodeWithoutVerifierSendsNothing)
{
    for (const bool signedIn : {false, true}) {
        SCOPED_TRACE(signedIn);
        resetController();
        if (signedIn)
            storeSession(3600);
        QSignalSpy working(&controller(), &AuthController::workingChanged);
        QSignalSpy errors(&controller(), &AuthController::lastErrorChanged);
        EXPECT_FALSE(controller().signInWaits());
        EXPECT_FALSE(controller().handleAuthCallback(callback(QStringLiteral("?code=c"))));
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(errors.count(), 0);
        EXPECT_EQ(working.count(), 0);
        EXPECT_EQ(controller().state().isSignedIn(), signedIn);
        EXPECT_TRUE(m_server.requests(FakeBackendServer::pkceGrant).empty());
    }
}

// The program may be started again while the browser shows the sign-in: the verifier the first
// start stored still lets the code of that sign-in through, and is gone once it was used.
TEST_F(AuthControllerTest, ASignInWaitingAcrossARestartTakesItsCode)
{
    m_server.setReply(FakeBackendServer::pkceGrant, {200, test::tokenResponse(kNewAccess, "refresh-new")});
    QSignalSpy posted(&platform::EventBus::instance(), &platform::EventBus::posted);
    controller().startSignIn();
    const QString verifier = *storedVerifier();
    resetController();
    EXPECT_EQ(controller().state(), State::signedOut());
    EXPECT_TRUE(controller().signInWaits());

    exchange(callback(QStringLiteral("?code=c")));
    const auto requests = m_server.requests(FakeBackendServer::pkceGrant);
    ASSERT_EQ(requests.size(), 1u);
    const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(requests[0].body)).object();
    EXPECT_EQ(body.value(QStringLiteral("code_verifier")).toString(), verifier);
    EXPECT_EQ(controller().state(), State::signedIn(QStringLiteral("new@example.com")));
    EXPECT_FALSE(controller().signInWaits());
    EXPECT_FALSE(controller().handleAuthCallback(callback(QStringLiteral("?code=again"))));
    EXPECT_EQ(authEvents(posted), 1);
}

TEST_F(AuthControllerTest, LinkWithEmptyCodeLeavesTheStateAlone)
{
    controller().startSignIn();
    EXPECT_TRUE(controller().handleAuthCallback(callback(QStringLiteral("?code=&state=x"))));
    EXPECT_EQ(controller().lastError(), QStringLiteral("로그인 정보를 읽지 못했어요. 다시 로그인해 주세요."));
    EXPECT_EQ(controller().state(), State::authorizing());
}

TEST_F(AuthControllerTest, SessionTheKeychainRefusedIsAFailedSignIn)
{
    m_server.setReply(FakeBackendServer::pkceGrant, {200, test::tokenResponse(kNewAccess, "r")});
    refuseSaves(m_keychain.sessionAccount);
    QSignalSpy posted(&platform::EventBus::instance(), &platform::EventBus::posted);

    controller().startSignIn();
    exchange(callback(QStringLiteral("?code=c")));
    EXPECT_EQ(controller().state(), State::signedOut());
    EXPECT_EQ(controller().lastError(), QStringLiteral("로그인 정보를 저장하지 못했어요. 다시 시도해 주세요."));
    EXPECT_EQ(storedVerifier(), std::nullopt);
    EXPECT_EQ(authEvents(posted), 0);

    // An earlier session is not replaced by one that was never kept.
    AuthKeychain real;
    real.sessionAccount = m_keychain.sessionAccount;
    real.verifierAccount = m_keychain.verifierAccount;
    m_keychain.save = real.save;
    storeSession(3600);
    refuseSaves(m_keychain.sessionAccount);
    m_controller.reset();
    controller().startSignIn();
    exchange(callback(QStringLiteral("?code=c")));
    EXPECT_EQ(controller().state(), State::signedOut());
    EXPECT_EQ(AuthSession::load(m_keychain)->accessToken, QStringLiteral("access-old"));
    EXPECT_EQ(authEvents(posted), 0);
}

TEST_F(AuthControllerTest, ValidSessionRefreshesOnlyWhenDue)
{
    m_server.setReply(FakeBackendServer::refreshGrant,
                      {200, test::tokenResponse(kNewAccess, "refresh-new", R"("expires_in":3600)")});
    struct Case {
        qint64 secondsToExpiry;
        bool refreshed;
    };
    for (const Case c : {Case{61, false}, Case{59, true}, Case{-600, true}}) {
        SCOPED_TRACE(c.secondsToExpiry);
        storeSession(c.secondsToExpiry);
        const size_t before = m_server.requests(FakeBackendServer::refreshGrant).size();
        QSignalSpy posted(&platform::EventBus::instance(), &platform::EventBus::posted);
        const QFuture<std::optional<QString>> token = controller().validSession();
        ASSERT_TRUE(testing::waitFor(token));
        const auto requests = m_server.requests(FakeBackendServer::refreshGrant);
        EXPECT_EQ(requests.size() - before, c.refreshed ? 1u : 0u);
        EXPECT_EQ(token.result(), c.refreshed ? QString::fromStdString(kNewAccess)
                                              : QStringLiteral("access-old"));
        if (c.refreshed) {
            EXPECT_EQ(requests.back().body, R"({"refresh_token":"refresh-old"})");
            EXPECT_EQ(requests.back().header("apikey"), "public-key");
            EXPECT_EQ(AuthSession::load(m_keychain)->refreshToken, QStringLiteral("refresh-new"));
            EXPECT_EQ(controller().state(), State::signedIn(QStringLiteral("new@example.com")));
        }
        EXPECT_EQ(authEvents(posted), 0);
    }
}

TEST_F(AuthControllerTest, ConcurrentCallersShareOneRefresh)
{
    m_server.setReply(FakeBackendServer::refreshGrant, {200, test::tokenResponse(kNewAccess, "r2")});
    storeSession(10);
    const QFuture<std::optional<QString>> tokens[] = {
        controller().validSession(), controller().validSession(), controller().validSession()};
    for (const auto &token : tokens) {
        ASSERT_TRUE(testing::waitFor(token));
        EXPECT_EQ(token.result(), QString::fromStdString(kNewAccess));
    }
    EXPECT_EQ(m_server.requests(FakeBackendServer::refreshGrant).size(), 1u);
}

TEST_F(AuthControllerTest, RefreshRefusedWith400Or401EndsTheSession)
{
    for (int status : {400, 401}) {
        SCOPED_TRACE(status);
        m_server.setReply(FakeBackendServer::refreshGrant, {status, R"({"msg":"invalid"})"});
        storeSession(10);
        m_controller.reset();
        QSignalSpy posted(&platform::EventBus::instance(), &platform::EventBus::posted);
        const QFuture<std::optional<QString>> tokens[] = {controller().validSession(),
                                                          controller().validSession()};
        for (const auto &token : tokens) {
            ASSERT_TRUE(testing::waitFor(token));
            EXPECT_EQ(token.result(), std::nullopt);
        }
        EXPECT_EQ(AuthSession::load(m_keychain), std::nullopt);
        EXPECT_EQ(controller().state(), State::signedOut());
        EXPECT_EQ(controller().lastError(), QStringLiteral("세션이 만료되었어요. 다시 로그인해 주세요."));
        EXPECT_EQ(authEvents(posted), 1);
    }
}

TEST_F(AuthControllerTest, RefreshFailingOtherwiseKeepsTheSession)
{
    const AuthSession session = storeSession(10);
    QSignalSpy posted(&platform::EventBus::instance(), &platform::EventBus::posted);
    for (const FakeBackendServer::Reply &reply :
         {FakeBackendServer::Reply{503, ""}, FakeBackendServer::Reply{200, R"({"access_token":"x"})"}}) {
        m_server.setReply(FakeBackendServer::refreshGrant, reply);
        const QFuture<std::optional<QString>> token = controller().validSession();
        ASSERT_TRUE(testing::waitFor(token));
        EXPECT_EQ(token.result(), std::nullopt);
        EXPECT_EQ(AuthSession::load(m_keychain), session);
        EXPECT_EQ(controller().state(), State::signedIn(QStringLiteral("old@example.com")));
        EXPECT_EQ(controller().lastError(), std::nullopt);
    }
    m_server.stop();
    const QFuture<std::optional<QString>> offline = controller().validSession();
    ASSERT_TRUE(testing::waitFor(offline));
    EXPECT_EQ(offline.result(), std::nullopt);
    EXPECT_EQ(AuthSession::load(m_keychain), session);
    EXPECT_EQ(authEvents(posted), 0);
}

TEST_F(AuthControllerTest, SignOutCancelsTheRunningRefresh)
{
    m_server.setReply(FakeBackendServer::refreshGrant, {200, test::tokenResponse(kNewAccess, "r2")});
    m_server.holdTokenReplies();
    storeSession(10);
    const QFuture<std::optional<QString>> token = controller().validSession();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_server.heldCount() == 1; }, 60000));

    QSignalSpy posted(&platform::EventBus::instance(), &platform::EventBus::posted);
    controller().signOut();
    m_server.release();
    ASSERT_TRUE(testing::waitFor(token));
    EXPECT_EQ(token.result(), std::nullopt);
    EXPECT_EQ(AuthSession::load(m_keychain), std::nullopt);
    EXPECT_EQ(controller().state(), State::signedOut());
    EXPECT_EQ(authEvents(posted), 1);
}

TEST_F(AuthControllerTest, SignOutClearsTheSessionAndTheMessages)
{
    storeSession(3600);
    controller().startSignIn();
    controller().handleAuthCallback(callback(QStringLiteral("?error=e")));
    ASSERT_TRUE(controller().lastError());
    QSignalSpy posted(&platform::EventBus::instance(), &platform::EventBus::posted);
    controller().signOut();
    EXPECT_EQ(controller().state(), State::signedOut());
    EXPECT_EQ(controller().lastError(), std::nullopt);
    EXPECT_EQ(AuthSession::load(m_keychain), std::nullopt);
    EXPECT_EQ(storedVerifier(), std::nullopt);
    EXPECT_EQ(authEvents(posted), 1);

    // No stored session behind a signed-in state: the next token request notices quietly.
    storeSession(3600);
    m_controller.reset();
    ASSERT_TRUE(controller().state().isSignedIn());
    testing::removeItems(m_keychain);
    const auto token = controller().validSession();
    ASSERT_TRUE(testing::waitFor(token));
    EXPECT_EQ(token.result(), std::nullopt);
    EXPECT_EQ(controller().state(), State::signedOut());
    EXPECT_EQ(controller().lastError(), std::nullopt);
}

TEST_F(AuthControllerTest, TokenProviderServesOtherThreads)
{
    m_server.setReply(FakeBackendServer::refreshGrant, {200, test::tokenResponse(kNewAccess, "r2")});
    storeSession(10);
    const auto provider = controller().tokenProvider();
    // On the GUI thread it never waits for a refresh.
    EXPECT_EQ(provider({}), std::nullopt);

    // The provider's thread waits for the GUI thread, so the test keeps its event loop running.
    // A provider that never answers fails the test instead of blocking it: the thread is left
    // behind rather than joined.
    const auto onOtherThread = [&provider]() -> std::optional<QString> {
        auto answer = std::make_shared<std::promise<std::optional<QString>>>();
        std::future<std::optional<QString>> token = answer->get_future();
        std::thread([provider, answer] { answer->set_value(provider({})); }).detach();
        if (!QTest::qWaitFor(
                [&] { return token.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                60000)) {
            ADD_FAILURE() << "the token provider did not answer";
            return QStringLiteral("no answer");
        }
        return token.get();
    };
    EXPECT_EQ(onOtherThread(), QString::fromStdString(kNewAccess));
    EXPECT_EQ(provider({}), QString::fromStdString(kNewAccess));
    EXPECT_EQ(m_server.requests(FakeBackendServer::refreshGrant).size(), 1u);

    m_controller.reset();
    EXPECT_EQ(onOtherThread(), std::nullopt);
}

// A quit: the GUI thread stops the engines and waits for their threads, while one of them waits
// for a token that only the GUI thread hands over. The request's cancellation ends that wait with
// none; before, both threads waited for ever and the quit never ended.
TEST_F(AuthControllerTest, ATokenWaitEndsWhenItsRequestIsCancelled)
{
    storeSession(3600);
    const auto provider = controller().tokenProvider();
    const CancellationToken cancel;
    auto answer = std::make_shared<std::promise<std::optional<QString>>>();
    std::future<std::optional<QString>> token = answer->get_future();
    // Detached: a wait that never ends fails the test instead of blocking it.
    std::thread([provider, cancel, answer] { answer->set_value(provider(cancel)); }).detach();
    // The GUI thread runs no event here, as it runs none while it waits for a thread to end.
    cancel.cancel();
    ASSERT_EQ(token.wait_for(std::chrono::seconds(60)), std::future_status::ready)
        << "the token provider kept waiting for the GUI thread";
    EXPECT_EQ(token.get(), std::nullopt);
}

// Every log line of the process, for checking what the sign-in writes there.
std::mutex g_logMutex;
QStringList g_log;
void captureLog(QtMsgType, const QMessageLogContext &, const QString &message)
{
    std::lock_guard lock(g_logMutex);
    g_log.append(message);
}

// The sign-in's own lines among those captured; the caller holds g_logMutex.
QStringList authLines()
{
    return g_log.filter(QRegularExpression(QStringLiteral("^\\[Quorlin\\]\\[auth\\] ")));
}

TEST_F(AuthControllerTest, TokensNeverReachTheLog)
{
    const std::string access = test::makeJwt(R"({"sub":"u","email":"log@example.com"})");
    m_server.setReply(FakeBackendServer::pkceGrant,
                      {200, test::tokenResponse(access, "refresh-secret", R"("expires_in":1)")});
    m_server.setReply(FakeBackendServer::refreshGrant,
                      {200, test::tokenResponse(access + "2", "refresh-secret-2")});
    m_server.setReply(FakeBackendServer::plans, {401, R"({"message":"denied"})"});
    const QtMessageHandler previous = qInstallMessageHandler(captureLog);

    controller().startSignIn();
    const QString verifier = *storedVerifier();
    exchange(callback(QStringLiteral("?code=secret-code")));
    ASSERT_TRUE(controller().state().isSignedIn());
    ASSERT_TRUE(testing::waitFor(usageLoader().loadUsage()));
    controller().signOut();
    qInstallMessageHandler(previous);

    std::lock_guard lock(g_logMutex);
    const QString all = g_log.join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QStringLiteral("[Quorlin][auth] 구글 로그인 log@example.com (keychain 저장=true)")));
    EXPECT_TRUE(all.contains(QStringLiteral("사용량 조회 실패")));
    for (const QString &secret : {QString::fromStdString(access), QStringLiteral("refresh-secret"),
                                  QStringLiteral("secret-code"), verifier}) {
        EXPECT_FALSE(all.contains(secret)) << secret.toStdString();
    }
}

TEST_F(AuthControllerTest, LinkAndSignOutLogLines)
{
    struct Case {
        const char *link; // empty: sign out instead
        bool signedInBefore;
        QString line;
    };
    const Case cases[] = {
        {"?error=access_denied", false, QStringLiteral("[Quorlin][auth] 링크 오류: ? (세션 유지=false)")},
        {"#error=e&error_code=signup_disabled", true,
         QStringLiteral("[Quorlin][auth] 링크 오류: signup_disabled (세션 유지=true)")},
        // A forged line stays inside the one line that names the error code.
        {"?error=e&error_code=x%0A%5BQuorlin%5D%5Bauth%5D%20signed%20in%0D", false,
         QStringLiteral("[Quorlin][auth] 링크 오류: x\\n[Quorlin][auth] signed in\\r (세션 유지=false)")},
        {"?state=x", true, QStringLiteral("[Quorlin][auth] 코드 없는 링크를 무시함 (세션 유지=true)")},
        {"?state=x", false, QStringLiteral("[Quorlin][auth] 코드 없는 링크를 무시함 (세션 유지=false)")},
        {"?code=c", false, QStringLiteral("[Quorlin][auth] 인가 코드 수신, 교환 시작")},
        {"", true, QStringLiteral("[Quorlin][auth] 로그아웃")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        restart(c.signedInBefore);
        {
            std::lock_guard lock(g_logMutex);
            g_log.clear();
        }
        const QtMessageHandler previous = qInstallMessageHandler(captureLog);
        if (*c.link)
            controller().handleAuthCallback(callback(QString::fromUtf8(c.link)));
        else
            controller().signOut();
        qInstallMessageHandler(previous);
        std::lock_guard lock(g_logMutex);
        EXPECT_EQ(authLines(), QStringList{c.line});
    }
}

TEST_F(AuthControllerTest, FailedExchangeLogsItsLine)
{
    m_server.setReply(FakeBackendServer::pkceGrant, {400, R"({"msg":"Invalid code"})"});
    controller().startSignIn();
    {
        std::lock_guard lock(g_logMutex);
        g_log.clear();
    }
    const QtMessageHandler previous = qInstallMessageHandler(captureLog);
    exchange(callback(QStringLiteral("?code=c")));
    qInstallMessageHandler(previous);
    std::lock_guard lock(g_logMutex);
    EXPECT_EQ(authLines(), (QStringList{QStringLiteral("[Quorlin][auth] 인가 코드 수신, 교환 시작"),
                                  QStringLiteral("[Quorlin][auth] 코드 교환 실패")}));
}

TEST_F(AuthControllerTest, RefreshedSessionTheKeychainRefusedIsAFailedRefresh)
{
    m_server.setReply(FakeBackendServer::refreshGrant, {200, test::tokenResponse(kNewAccess, "r2")});
    const AuthSession session = storeSession(10);
    refuseSaves(m_keychain.sessionAccount);
    QSignalSpy posted(&platform::EventBus::instance(), &platform::EventBus::posted);
    {
        std::lock_guard lock(g_logMutex);
        g_log.clear();
    }
    const QtMessageHandler previous = qInstallMessageHandler(captureLog);
    const QFuture<std::optional<QString>> tokens[] = {controller().validSession(),
                                                      controller().validSession()};
    for (const auto &token : tokens) {
        ASSERT_TRUE(testing::waitFor(token));
        EXPECT_EQ(token.result(), std::nullopt);
    }
    qInstallMessageHandler(previous);

    EXPECT_EQ(AuthSession::load(m_keychain), session);
    EXPECT_EQ(controller().state(), State::signedIn(QStringLiteral("old@example.com")));
    EXPECT_EQ(controller().lastError(), QStringLiteral("로그인 정보를 저장하지 못했어요. 다시 시도해 주세요."));
    EXPECT_EQ(authEvents(posted), 0);
    std::lock_guard lock(g_logMutex);
    EXPECT_EQ(authLines(), QStringList{QStringLiteral("[Quorlin][auth] 세션 갱신 실패 (keychain 저장=false)")});
}

TEST_F(AuthControllerTest, DestroyedWhileRequestsAreInFlight)
{
    m_server.setReply(FakeBackendServer::refreshGrant, {200, test::tokenResponse(kNewAccess, "r2")});
    m_server.holdTokenReplies();
    storeSession(10);
    controller().startSignIn();
    const QFuture<std::optional<QString>> token = controller().validSession();
    const QFuture<void> usage = usageLoader().loadUsage();
    const QFuture<std::optional<QString>> deletion = this->deletion().deleteAccount();
    ASSERT_TRUE(controller().handleAuthCallback(callback(QStringLiteral("?code=c"))));
    // The refresh and the exchange wait at the server.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_server.heldCount() == 2; }, 60000));

    m_controller.reset();
    m_server.release();
    // The answers that were on their way are dropped; every waiting future ends.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return token.isFinished() && usage.isFinished() && deletion.isFinished(); }, 60000));
    EXPECT_TRUE(token.isCanceled());
    EXPECT_TRUE(deletion.isCanceled());
    EXPECT_EQ(AuthSession::load(m_keychain)->accessToken, QStringLiteral("access-old"));
}

} // namespace
} // namespace quorlin::services
