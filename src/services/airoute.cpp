/*
 * Builds the two kinds of route and turns a route into a ready request. A factory stores an
 * endpoint and an authorize callable; makeRequest() runs that callable through
 * authorizationHeader() and builds the POST only if a header came back. The proxy route asks its
 * provider anew for each request, while the own-key route repeats a header fixed at creation.
 */
#include "services/airoute.h"

#include "services/backendconfig.h"

#include <QHashFunctions>

namespace quorlin::services {

QString AIRouteError::description() const
{
    return QStringLiteral("로그인이 필요해요. 설정에서 다시 로그인하거나 OpenAI 키를 넣어 주세요.");
}

size_t qHash(const AIRouteError &error, size_t seed)
{
    // Hashing the kind alone agrees with operator==. The leading :: is needed because this
    // namespace's qHash hides Qt's overload for int.
    return ::qHash(int(error.kind()), seed);
}

QUrl AIRoute::proxyEndpoint()
{
    return BackendConfig::current().endpoint(backendpaths::aiProxy);
}

AIRoute AIRoute::proxy(TokenProvider tokenProvider)
{
    AIRoute route;
    route.endpoint = proxyEndpoint();
    route.authorize = [provider = std::move(tokenProvider)](const CancellationToken &cancel) -> std::optional<QString> {
        // Calling an empty std::function would throw, so a missing provider counts as no session.
        if (!provider)
            return std::nullopt;
        const std::optional<QString> token = provider(cancel);
        if (!token)
            return std::nullopt;
        return QStringLiteral("Bearer ") + *token;
    };
    return route;
}

AIRoute::Authorizer AIRoute::ownKeyAuthorization(const QString &key)
{
    return [header = QStringLiteral("Bearer ") + key](const CancellationToken &) -> std::optional<QString> {
        return header;
    };
}

AIRoute AIRoute::ownKey(const QString &key)
{
    AIRoute route;
    route.endpoint = openAIChatCompletionsUrl();
    route.authorize = ownKeyAuthorization(key);
    return route;
}

Result<QString, AIRouteError> AIRoute::authorizationHeader(const CancellationToken &cancel) const
{
    // A default-made route has no authorize and therefore ends as unauthorized.
    std::optional<QString> header = authorize ? authorize(cancel) : std::nullopt;
    if (!header)
        return fail(AIRouteError::unauthorized());
    return *header;
}

Result<HttpRequest, AIRouteError> AIRoute::makeRequest(const QByteArray &jsonBody, int idleTimeoutSeconds,
                                                      const CancellationToken &cancel) const
{
    const auto header = authorizationHeader(cancel);
    if (!header.ok())
        return fail(header.error());
    HttpRequest request = HttpRequest::postJson(endpoint, jsonBody, idleTimeoutSeconds);
    request.setHeader("Authorization", header.value().toUtf8());
    return request;
}

} // namespace quorlin::services
