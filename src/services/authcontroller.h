#pragma once

#include "services/authsession.h"
#include "services/backendqueries.h"
#include "services/cancellationtoken.h"
#include "services/httpclient.h"

#include <QDateTime>
#include <QFuture>
#include <QJsonObject>
#include <QPromise>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace quorlin::services {

// The one place where the user signs in to the hosted backend (Google through the
// authorization-code flow with PKCE), stays signed in and signs out. Account deletion
// (AccountDeletion) and the plan usage (PlanUsageLoader) build on its valid session.
//
// Sign-in: startSignIn() keeps a fresh verifier in the keychain and opens the authorize address
// in the browser; the browser's callback link ("quorlin://auth/callback?code=...") comes back
// through handleAuthCallback(), whose code is exchanged for a session that is stored at once.
// Nothing keeps the session in memory: every step loads the stored item afresh.
//
// Every failure ends in lastError or a returned value, never in an exception.
// Tokens never reach a log line.
//
// Threads: GUI thread only. The network calls run on the controller's own pool and their results
// come back to the GUI thread; the futures returned are finished there too. tokenProvider() is
// the one entry for other threads.
class AuthController : public QObject {
    Q_OBJECT

public:
    // The sign-in state, compared by value.
    struct State {
        enum class Kind { signedOut, authorizing, signedIn };
        Kind kind = Kind::signedOut;
        std::optional<QString> email; // signedIn only

        static State signedOut() { return {Kind::signedOut, std::nullopt}; }
        static State authorizing() { return {Kind::authorizing, std::nullopt}; }
        static State signedIn(std::optional<QString> email) { return {Kind::signedIn, std::move(email)}; }
        bool isSignedIn() const { return kind == Kind::signedIn; }
        bool operator==(const State &other) const = default;
    };

    // Opens an address in the user's browser and calls done once, on the GUI thread and possibly
    // before returning, with whether the desktop took it (false: no browser could be started, or
    // it failed). The production one lives with the application shell; tests record the address
    // instead.
    using BrowserOpener = std::function<void(const QUrl &, std::function<void(bool opened)> done)>;
    using Clock = std::function<QDateTime()>;

    // Starts signedIn (with the stored e-mail) when a session is stored, whatever its expiry,
    // else signedOut. Posts nothing. A null clock reads the system's UTC time.
    AuthController(BackendConfig config, BrowserOpener opener, AuthKeychain keychain = {},
                   Clock clock = {}, QObject *parent = nullptr);
    // Cancels the running network calls and waits for them to return.
    ~AuthController() override;

    State state() const { return m_state; }
    bool isWorking() const { return m_isWorking; }
    const std::optional<QString> &lastError() const { return m_lastError; }
    // The authorize address of the sign-in in progress when no browser could be opened for it,
    // for the user to open by hand; none otherwise, and none once the state leaves authorizing.
    const std::optional<QUrl> &unopenedSignInUrl() const { return m_unopenedSignInUrl; }
    // The session in the keychain, read afresh; none when nothing valid is stored.
    std::optional<AuthSession> storedSession() const;

    // Stores a new verifier and opens the authorize address; the state becomes authorizing.
    // When the keychain refuses the verifier, lastError says so and nothing is opened. When the
    // opener answers that no browser opened the address, the state stays authorizing (the
    // callback may still come, from a browser the user opens it in), lastError says so and
    // unopenedSignInUrl holds it; an answer that comes after this sign-in was cancelled,
    // replaced or answered by its callback changes nothing.
    void startSignIn();
    // Deletes the verifier; the state becomes signedIn (stored e-mail) or signedOut. The address
    // offered to copy goes, and with it the message that no browser opened it.
    void cancelSignIn();
    // True while a sign-in started by this program waits for its callback: the state is
    // authorizing, or the verifier startSignIn() stored is still in the keychain (a start of the
    // program before this one began the sign-in).
    bool signInWaits() const;
    // Acts on the sign-in callback link and says whether it did. False, with nothing changed but
    // one log line, for any link other than "quorlin://auth/callback", and for any callback
    // while no sign-in started here waits (signInWaits): links reach the program from any page
    // or process. An error callback of a waiting sign-in sets lastError to the program's own
    // text (never the link's) and ends the sign-in, its verifier removed; one with neither sets
    // lastError; a link with a code starts its exchange (finished later on the GUI thread) and
    // gives true at once.
    bool handleAuthCallback(const QUrl &url);
    // Deletes the session and the verifier, cancels a running refresh, clears the message,
    // emits signedOut and posts "quorlin.authStateChanged".
    void signOut();
    // The access token of a session valid for at least another 60 seconds, refreshing it first
    // when needed; none without one. Concurrent callers share one refresh. A refreshed session
    // that the keychain refuses to keep gives none, is logged and sets lastError; the stored
    // session and the state stay as they were.
    QFuture<std::optional<QString>> validSession();
    // validSession() with a callback, run on the GUI thread (at once when no refresh is needed).
    // A callback still waiting when the controller is destroyed is dropped without a call.
    using TokenCallback = std::function<void(std::optional<QString>)>;
    void withValidSession(TokenCallback callback);

    // validSession() for the AI engines' threads (an AIRoute::TokenProvider): blocks the calling
    // thread until the token (or none) is known, or until the request's token is cancelled (the
    // GUI thread that would answer may itself be waiting for that thread to stop: a quit). On the
    // GUI thread, which cannot wait for a refresh, it gives only a token that needs none. Any
    // thread; after the controller is gone it gives none.
    std::function<std::optional<QString>(const CancellationToken &)> tokenProvider();

Q_SIGNALS:
    void stateChanged();
    void workingChanged();
    void lastErrorChanged();
    void unopenedSignInUrlChanged();
    // signOut() has removed the session; what was shown for the account goes with it.
    void signedOut();

private:
    struct RefreshTask;
    using Reply = Result<HttpResponse, HttpError>;

    // The opener's answer "not opened" for the sign-in numbered attempt.
    void browserNotOpened(quint64 attempt, const QUrl &url);
    void exchangeAuthCode(const QString &code);
    void finishExchange(const Reply &reply);
    void startRefresh(const std::shared_ptr<RefreshTask> &task, const AuthSession &session);
    void finishRefresh(const std::shared_ptr<RefreshTask> &task, const Reply &reply);

    // A request to the authentication service: JSON POST with "apikey" and the 20-second time-out.
    HttpRequest tokenRequest(const QString &grantType, const QJsonObject &body) const;

    // After a failed sign-in step: authorizing becomes signedOut, the other states stay.
    void settleAfterFailure();
    QDateTime now() const;

    void setState(const State &state);
    void setWorking(bool working);
    void setLastError(const std::optional<QString> &message);
    void setUnopenedSignInUrl(const std::optional<QUrl> &url);

    BackendQueries m_queries;
    BrowserOpener m_openBrowser;
    AuthKeychain m_keychain;
    Clock m_clock;
    // Cancelled by the destructor so that the pool's calls end promptly.
    CancellationToken m_lifetime;
    QThreadPool m_pool;

    State m_state;
    bool m_isWorking = false;
    std::optional<QString> m_lastError;
    std::optional<QUrl> m_unopenedSignInUrl;
    // The sign-ins started so far, and the one whose browser answer is still awaited (0: none).
    quint64 m_signInAttempts = 0;
    quint64 m_awaitedOpener = 0;
    std::shared_ptr<RefreshTask> m_refreshTask;
};

// The user-facing message of an authentication error body: the first string among
// "error_description", "msg", "message", replaced by the sign-up message when "error_code" is
// "signup_disabled"; none when the body is not a JSON object or holds no such string.
std::optional<QString> authErrorMessage(const QByteArray &body);

} // namespace quorlin::services
