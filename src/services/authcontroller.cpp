#include "services/authcontroller.h"

#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "platform/log.h"
#include "platform/threading.h"
#include "platform/workwaits.h"
#include "services/authlink.h"
#include "services/pkce.h"
#include "services/runinbackground.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QPointer>

#include <chrono>
#include <future>
#include <vector>

// Sign-in states (one controller for the life of the program):
//
//   signedOut --startSignIn--> authorizing --callback with code, session stored--> signedIn
//       ^                          |  error link, failed exchange, cancelSignIn      |
//       +--------------------------+                                                 |
//       +-------- signOut, refresh refused (400/401), stored session missing <-------+
//
// Invariants:
//   1. signedIn is entered only with a session the keychain accepted (an exchange whose session
//      could not be stored is a failed sign-in) or after a successful refresh, whose new session
//      the keychain accepted too (one it refused is a failed refresh: no token, a message).
//   2. A failed sign-in step never gives up an earlier session: only authorizing falls back.
//   3. At most one refresh runs; m_refreshTask names it and every caller that finds a session
//      due joins it. signOut() cancels it, and a cancelled refresh writes nothing.
//   4. "quorlin.authStateChanged" is posted only when an exchange stored a session, on signOut()
//      and when the service refused a refresh.
//   5. A callback link changes nothing unless a sign-in started here waits for it (the state
//      is authorizing, or its verifier is still stored from before a restart), and what it
//      shows is the program's own text.

namespace quorlin::services {

namespace {

const QString msgPrepareFailed = QStringLiteral("로그인을 준비하지 못했어요.");
const QString msgNoAuthorizeUrl = QStringLiteral("로그인 주소를 만들지 못했어요.");
const QString msgSignupDisabled = QStringLiteral("지금은 새 계정을 만들 수 없어요.");
const QString msgLinkWithoutCode = QStringLiteral("로그인 정보를 읽지 못했어요. 다시 로그인해 주세요.");
const QString msgNoVerifier = QStringLiteral("로그인 정보를 찾지 못했어요. 다시 시도해 주세요.");
const QString msgExchangeNetwork = QStringLiteral("네트워크를 확인해 주세요.");
const QString msgUnreadableAnswer = QStringLiteral("로그인 응답을 읽지 못했어요.");
const QString msgExchangeRefused = QStringLiteral("로그인을 마치지 못했어요.");
const QString msgSessionNotKept = QStringLiteral("로그인 정보를 저장하지 못했어요. 다시 시도해 주세요.");
const QString msgBrowserNotOpened =
    QStringLiteral("브라우저를 열지 못했어요. 아래 로그인 주소를 복사해 브라우저에서 열어 주세요.");
const QString msgSessionExpired = QStringLiteral("세션이 만료되었어요. 다시 로그인해 주세요.");

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

std::optional<QJsonObject> jsonObject(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// Hands a value to a thread blocked in tokenProvider(); when the callback carrying it is dropped
// unused (the controller is gone), the waiting thread gets none instead of waiting for ever.
class TokenHandOver {
public:
    ~TokenHandOver()
    {
        if (!m_delivered)
            m_promise.set_value(std::nullopt);
    }
    void deliver(std::optional<QString> token)
    {
        if (m_delivered)
            return;
        m_delivered = true;
        m_promise.set_value(std::move(token));
    }
    std::future<std::optional<QString>> future() { return m_promise.get_future(); }

private:
    std::promise<std::optional<QString>> m_promise;
    bool m_delivered = false;
};

} // namespace

struct AuthController::RefreshTask {
    CancellationToken cancel;
    std::vector<TokenCallback> waiters;
};

std::optional<QString> authErrorMessage(const QByteArray &body)
{
    const std::optional<QJsonObject> object = jsonObject(body);
    if (!object)
        return std::nullopt;
    std::optional<QString> message;
    for (const char *key : {"error_description", "msg", "message"}) {
        const QJsonValue value = object->value(QLatin1String(key));
        if (value.isString()) {
            message = value.toString();
            break;
        }
    }
    if (!message)
        return std::nullopt;
    if (object->value(QStringLiteral("error_code")).toString() == QLatin1String("signup_disabled"))
        return msgSignupDisabled;
    return message;
}

AuthController::AuthController(BackendConfig config, BrowserOpener opener, AuthKeychain keychain,
                               Clock clock, QObject *parent)
    : QObject(parent),
      m_queries(std::move(config)),
      m_openBrowser(std::move(opener)),
      m_keychain(std::move(keychain)),
      m_clock(std::move(clock))
{
    // Network calls wait on the server for up to their idle time-out; a few threads of our own
    // keep them from starving the work pool that other engines use.
    m_pool.setMaxThreadCount(4);
    if (const std::optional<AuthSession> session = AuthSession::load(m_keychain))
        m_state = State::signedIn(session->email);
}

AuthController::~AuthController()
{
    m_lifetime.cancel();
    if (m_refreshTask)
        m_refreshTask->cancel.cancel();
    platform::waitForPoolAtExit(m_pool);
}

QDateTime AuthController::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

std::optional<AuthSession> AuthController::storedSession() const
{
    return AuthSession::load(m_keychain);
}

HttpRequest AuthController::tokenRequest(const QString &grantType, const QJsonObject &body) const
{
    const QUrl url = m_queries.authEndpointURL(QStringLiteral("token"),
                                               {{QStringLiteral("grant_type"), grantType}});
    HttpRequest request = HttpRequest::postJson(
        url, QJsonDocument(body).toJson(QJsonDocument::Compact), timeouts::authentication);
    request.setHeader("apikey", m_queries.config().publicKey.toUtf8());
    return request;
}

void AuthController::startSignIn()
{
    Q_ASSERT(isGuiThread());
    const QString verifier = makePKCEVerifier();
    if (!m_keychain.save(verifier, m_keychain.verifierAccount)) {
        setLastError(msgPrepareFailed);
        return;
    }
    const QUrl url = m_queries.authEndpointURL(
        QStringLiteral("authorize"),
        {
            {QStringLiteral("provider"), QStringLiteral("google")},
            {QStringLiteral("redirect_to"), authlink::webCallbackAddress},
            {QStringLiteral("code_challenge"), pkceChallenge(verifier)},
            {QStringLiteral("code_challenge_method"), QStringLiteral("s256")},
        });
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
        setLastError(msgNoAuthorizeUrl);
        return;
    }
    setUnopenedSignInUrl(std::nullopt);
    setLastError(std::nullopt);
    setState(State::authorizing());
    if (!m_openBrowser)
        return;
    const quint64 attempt = ++m_signInAttempts;
    m_awaitedOpener = attempt;
    m_openBrowser(url, [self = QPointer<AuthController>(this), attempt, url](bool opened) {
        if (self && !opened)
            self->browserNotOpened(attempt, url);
    });
}

void AuthController::browserNotOpened(quint64 attempt, const QUrl &url)
{
    // The answer may come seconds later: a sign-in cancelled, replaced or answered since has
    // moved on.
    if (attempt != m_awaitedOpener || m_state.kind != State::Kind::authorizing)
        return;
    m_awaitedOpener = 0;
    // Without a browser the sign-in would wait with nothing to wait for; the address is offered
    // instead, and the callback it leads to is still taken.
    logAuth(QStringLiteral("No browser took the sign-in address; it is shown to copy"));
    setUnopenedSignInUrl(url);
    setLastError(msgBrowserNotOpened);
}

void AuthController::cancelSignIn()
{
    Q_ASSERT(isGuiThread());
    m_keychain.remove(m_keychain.verifierAccount);
    const std::optional<AuthSession> session = AuthSession::load(m_keychain);
    // The note that no browser opened points at the address, which goes with the sign-in.
    if (m_lastError == msgBrowserNotOpened)
        setLastError(std::nullopt);
    setUnopenedSignInUrl(std::nullopt);
    setState(session ? State::signedIn(session->email) : State::signedOut());
}

bool AuthController::signInWaits() const
{
    // The verifier is kept from startSignIn() until the sign-in ends, also across a restart of
    // the program in between; authorizing always has one.
    return m_state.kind == State::Kind::authorizing
        || m_keychain.read(m_keychain.verifierAccount).has_value();
}

bool AuthController::handleAuthCallback(const QUrl &url)
{
    Q_ASSERT(isGuiThread());
    if (!hasAppScheme(url))
        return false;
    // Links reach the program from any process that can start it; only the callback itself
    // may change the sign-in. The link is not logged: it may carry a code.
    if (!isAuthCallbackLink(url)) {
        logAuth(QStringLiteral("Ignored a quorlin link that is not the sign-in callback"));
        return false;
    }

    const QHash<QString, QString> parameters = linkParametersOf(url);
    // A callback counts only while a sign-in started here waits for it; any page or process could
    // send one to plant a message, pull the window or sign the user in to an account of its own.
    const bool waiting = signInWaits();
    const QString errorCode = QStringLiteral("error_code");
    if (parameters.contains(QStringLiteral("error_description")) || parameters.contains(QStringLiteral("error"))) {
        logAuth(QStringLiteral("링크 오류: %1 (세션 유지=%2)")
                    .arg(parameters.contains(errorCode) ? loggable(parameters.value(errorCode))
                                                        : QStringLiteral("?"),
                         flag(m_state.isSignedIn())));
        if (!waiting)
            return false;
        // The link's own text is never shown: whoever sent it chose it.
        setLastError(parameters.value(errorCode) == QLatin1String("signup_disabled") ? msgSignupDisabled
                                                                                    : msgExchangeRefused);
        // The sign-in is over: a code sent after it has no sign-in to finish.
        m_keychain.remove(m_keychain.verifierAccount);
        settleAfterFailure();
        return true;
    }

    const QString code = parameters.value(QStringLiteral("code"));
    if (!code.isEmpty()) {
        if (!waiting) {
            logAuth(QStringLiteral("기다리는 로그인이 없어 인가 코드를 무시함 (세션 유지=%1)")
                        .arg(flag(m_state.isSignedIn())));
            return false;
        }
        logAuth(QStringLiteral("인가 코드 수신, 교환 시작"));
        // The browser plainly opened the address: a late word from its opener is no news.
        m_awaitedOpener = 0;
        QMetaObject::invokeMethod(this, [this, code] { exchangeAuthCode(code); }, Qt::QueuedConnection);
        return true;
    }

    logAuth(QStringLiteral("코드 없는 링크를 무시함 (세션 유지=%1)").arg(flag(m_state.isSignedIn())));
    if (!waiting)
        return false;
    setLastError(msgLinkWithoutCode);
    return true;
}

void AuthController::exchangeAuthCode(const QString &code)
{
    const std::optional<QString> verifier = m_keychain.read(m_keychain.verifierAccount);
    if (!verifier) {
        setLastError(msgNoVerifier);
        settleAfterFailure();
        return;
    }
    setWorking(true);
    const HttpRequest request = tokenRequest(
        QStringLiteral("pkce"),
        {{QStringLiteral("auth_code"), code}, {QStringLiteral("code_verifier"), *verifier}});
    runInBackground(
        m_pool, this, [request, cancel = m_lifetime] { return HttpClient().send(request, cancel); },
        [this](const Reply &reply) { finishExchange(reply); });
}

void AuthController::finishExchange(const Reply &reply)
{
    if (!reply.ok()) {
        setLastError(msgExchangeNetwork);
        settleAfterFailure();
    } else if (reply.value().isSuccess()) {
        const std::optional<QJsonObject> object = jsonObject(reply.value().body);
        const std::optional<AuthSession> session =
            object ? AuthSession::fromTokenResponse(*object, now()) : std::nullopt;
        if (!session) {
            setLastError(msgUnreadableAnswer);
            settleAfterFailure();
        } else {
            const bool stored = session->save(m_keychain);
            logAuth(QStringLiteral("구글 로그인 %1 (keychain 저장=%2)")
                        .arg(session->email.value_or(session->userId), flag(stored)));
            if (stored) {
                setLastError(std::nullopt);
                setState(State::signedIn(session->email));
                platform::EventBus::instance().post(events::authStateChanged);
            } else {
                // Signed in with nothing kept would lose the session at the next token request;
                // the user is told now, while the sign-in is still in mind.
                setLastError(msgSessionNotKept);
                settleAfterFailure();
            }
        }
    } else {
        setLastError(authErrorMessage(reply.value().body).value_or(msgExchangeRefused));
        logAuth(QStringLiteral("코드 교환 실패"));
        settleAfterFailure();
    }
    setWorking(false);
    m_keychain.remove(m_keychain.verifierAccount);
}

void AuthController::signOut()
{
    Q_ASSERT(isGuiThread());
    if (m_refreshTask) {
        m_refreshTask->cancel.cancel();
        m_refreshTask.reset();
    }
    m_keychain.remove(m_keychain.sessionAccount);
    m_keychain.remove(m_keychain.verifierAccount);
    setLastError(std::nullopt);
    setState(State::signedOut());
    logAuth(QStringLiteral("로그아웃"));
    Q_EMIT signedOut();
    platform::EventBus::instance().post(events::authStateChanged);
}

void AuthController::withValidSession(TokenCallback callback)
{
    const std::optional<AuthSession> session = AuthSession::load(m_keychain);
    if (!session) {
        if (m_state.isSignedIn())
            setState(State::signedOut());
        callback(std::nullopt);
        return;
    }
    if (!session->isDueForRefresh(now())) {
        callback(session->accessToken);
        return;
    }
    if (!m_refreshTask) {
        m_refreshTask = std::make_shared<RefreshTask>();
        m_refreshTask->waiters.push_back(std::move(callback));
        startRefresh(m_refreshTask, *session);
        return;
    }
    m_refreshTask->waiters.push_back(std::move(callback));
}

QFuture<std::optional<QString>> AuthController::validSession()
{
    Q_ASSERT(isGuiThread());
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    promise->start();
    QFuture<std::optional<QString>> future = promise->future();
    withValidSession([promise](std::optional<QString> token) {
        promise->addResult(std::move(token));
        promise->finish();
    });
    return future;
}

void AuthController::startRefresh(const std::shared_ptr<RefreshTask> &task, const AuthSession &session)
{
    const HttpRequest request = tokenRequest(QStringLiteral("refresh_token"),
                                             {{QStringLiteral("refresh_token"), session.refreshToken}});
    runInBackground(
        m_pool, this, [request, cancel = task->cancel] { return HttpClient().send(request, cancel); },
        [this, task](const Reply &reply) { finishRefresh(task, reply); });
}

void AuthController::finishRefresh(const std::shared_ptr<RefreshTask> &task, const Reply &reply)
{
    std::optional<QString> token;
    // A refresh cancelled by signOut() writes nothing, even when its answer had already come.
    if (!task->cancel.isCancelled() && reply.ok()) {
        const HttpResponse &response = reply.value();
        if (response.isSuccess()) {
            const std::optional<QJsonObject> object = jsonObject(response.body);
            const std::optional<AuthSession> session =
                object ? AuthSession::fromTokenResponse(*object, now()) : std::nullopt;
            if (session && session->save(m_keychain)) {
                setState(State::signedIn(session->email));
                token = session->accessToken;
            } else if (session) {
                // The service may have spent the stored refresh token on this answer: a session
                // the keychain did not keep is lost at the next request, so the refresh fails
                // here, where the user can still be told, instead of handing out its token.
                setLastError(msgSessionNotKept);
                logAuth(QStringLiteral("세션 갱신 실패 (keychain 저장=false)"));
            }
        } else if (response.status == 400 || response.status == 401) {
            m_keychain.remove(m_keychain.sessionAccount);
            setState(State::signedOut());
            setLastError(msgSessionExpired);
            platform::EventBus::instance().post(events::authStateChanged);
        }
        // Other statuses (403, 429, 5xx) keep the session; the next request tries again.
    }
    // Cleared before the waiters run, so that a waiter asking again starts a new refresh
    // instead of joining this finished one.
    if (m_refreshTask == task)
        m_refreshTask.reset();
    std::vector<TokenCallback> waiters;
    waiters.swap(task->waiters);
    for (TokenCallback &waiter : waiters)
        waiter(token);
}

std::function<std::optional<QString>(const CancellationToken &)> AuthController::tokenProvider()
{
    QPointer<AuthController> self(this);
    return [self](const CancellationToken &cancel) -> std::optional<QString> {
        if (isGuiThread()) {
            // The GUI thread cannot wait for a refresh that needs the GUI thread to finish: it
            // gets a token that is valid without one, or none.
            if (!self)
                return std::nullopt;
            const std::optional<AuthSession> session = AuthSession::load(self->m_keychain);
            if (!session || session->isDueForRefresh(self->now()))
                return std::nullopt;
            return session->accessToken;
        }
        auto handOver = std::make_shared<TokenHandOver>();
        std::future<std::optional<QString>> token = handOver->future();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, handOver]() mutable {
                if (self)
                    self->withValidSession(
                        [handOver](std::optional<QString> value) { handOver->deliver(std::move(value)); });
            },
            Qt::QueuedConnection);
        // Every path that drops the last reference delivers none, so the wait always ends; a
        // stop ends it sooner, for the GUI thread may be waiting for this thread to end.
        handOver.reset();
        while (token.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
            if (cancel.isCancelled())
                return std::nullopt;
        }
        return token.get();
    };
}

void AuthController::settleAfterFailure()
{
    if (m_state.kind == State::Kind::authorizing)
        setState(State::signedOut());
}

void AuthController::setState(const State &state)
{
    if (m_state == state)
        return;
    m_state = state;
    if (state.kind != State::Kind::authorizing)
        setUnopenedSignInUrl(std::nullopt);
    Q_EMIT stateChanged();
}

void AuthController::setWorking(bool working)
{
    if (m_isWorking == working)
        return;
    m_isWorking = working;
    Q_EMIT workingChanged();
}

void AuthController::setLastError(const std::optional<QString> &message)
{
    if (m_lastError == message)
        return;
    m_lastError = message;
    Q_EMIT lastErrorChanged();
}

void AuthController::setUnopenedSignInUrl(const std::optional<QUrl> &url)
{
    if (m_unopenedSignInUrl == url)
        return;
    m_unopenedSignInUrl = url;
    Q_EMIT unopenedSignInUrlChanged();
}

} // namespace quorlin::services
