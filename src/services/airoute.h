#pragma once

#include "platform/result.h"
#include "services/cancellationtoken.h"
#include "services/httpclient.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace quorlin::services {

// The error of a request whose route cannot authorise it (the hosted proxy without a valid
// session). Nothing is sent when it is returned.
class AIRouteError : public QuorlinError {
public:
    enum class Kind { unauthorized };

    AIRouteError(Kind kind = Kind::unauthorized) : m_kind(kind) {}
    static AIRouteError unauthorized() { return AIRouteError(Kind::unauthorized); }

    Kind kind() const { return m_kind; }
    QString description() const override;

    friend bool operator==(const AIRouteError &a, const AIRouteError &b)
    {
        return a.m_kind == b.m_kind;
    }

private:
    Kind m_kind;
};

size_t qHash(const AIRouteError &error, size_t seed = 0);

// Where an AI chat-completions request goes and how it obtains its Authorization header: straight
// to OpenAI with the user's own key, or through the hosted backend's proxy with the signed-in
// session's access token. The own key wins; the application shell decides which route to build
// (see currentAIMode) and rebuilds it when the key or the sign-in state changes.
//
// Threads: an immutable value, copied freely; authorize may be called from any thread and may
// block for as long as its token provider takes (a session refresh, for example).
struct AIRoute {
    // Yields the signed-in session's access token, or none when there is no valid session.
    // Called on the request's own thread; it must be safe to call from any thread. A wait for
    // the token ends with none once the request's token is cancelled.
    using TokenProvider = std::function<std::optional<QString>(const CancellationToken &)>;
    // Yields the complete Authorization header value, or none when the route cannot authorise
    // a request at this moment (or the request was cancelled while it waited).
    using Authorizer = std::function<std::optional<QString>(const CancellationToken &)>;

    QUrl endpoint;
    Authorizer authorize;

    // The hosted proxy: the backend base URL + "functions/v1/ai-proxy", authorised with
    // "Bearer " + the provider's token (unchanged, not trimmed).
    static AIRoute proxy(TokenProvider tokenProvider);
    // Straight to OpenAI's chat-completions endpoint with the key captured now.
    static AIRoute ownKey(const QString &key);
    // The authorize operation of the own-key route: always "Bearer " + key.
    static Authorizer ownKeyAuthorization(const QString &key);
    // The proxy endpoint as the current backend configuration gives it.
    static QUrl proxyEndpoint();

    // A failure of this route's requests counts as proxied (see AIFailure::isProxied).
    bool isProxied() const { return endpoint == proxyEndpoint(); }

    // What a request writer calls once, just before sending: the Authorization header value,
    // or AIRouteError::unauthorized when the route yields none (then nothing must be sent).
    Result<QString, AIRouteError> authorizationHeader(const CancellationToken &cancel = {}) const;

    // A chat-completions POST of jsonBody to endpoint, authorised just now: it carries only
    // "Authorization" and "Content-Type: application/json". AIRouteError::unauthorized when the
    // route cannot authorise (send nothing then).
    Result<HttpRequest, AIRouteError> makeRequest(const QByteArray &jsonBody, int idleTimeoutSeconds,
                                                  const CancellationToken &cancel = {}) const;
};

} // namespace quorlin::services
