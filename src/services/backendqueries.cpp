#include "services/backendqueries.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <future>

namespace quorlin::services {

namespace {

const QString planSelect = QStringLiteral(
    "select=id,name,monthly_token_limit,monthly_cost_limit_micros,daily_request_limit");

// The first row of a list reply; an empty row when the value is not a non-empty list of objects
// (one element of another type makes the whole list unusable, as with the plans).
QJsonObject firstRow(const QJsonValue &value)
{
    const QJsonArray rows = value.toArray();
    if (!value.isArray() || rows.isEmpty())
        return {};
    for (const QJsonValue &row : rows) {
        if (!row.isObject())
            return {};
    }
    return rows.first().toObject();
}

// Waits for one query while passing the caller's cancellation on to the queries it started.
// HttpClient polls its token, so the wait is short once the token is set.
template <typename T>
T awaitQuery(std::future<T> &query, const CancellationToken &caller, const CancellationToken &queries)
{
    while (query.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        if (caller.isCancelled())
            queries.cancel();
    }
    return query.get();
}

} // namespace

QUrl BackendQueries::backendRESTRequest(const QString &path, const std::optional<QString> &query) const
{
    QUrl url = m_config.endpoint(backendpaths::rest + path);
    if (query)
        url.setQuery(*query, QUrl::TolerantMode);
    return url;
}

QUrl BackendQueries::authEndpointURL(const QString &path,
                                     const QList<QPair<QString, QString>> &queryItems) const
{
    QUrl url = m_config.endpoint(backendpaths::auth + path);
    if (queryItems.isEmpty())
        return url;
    // Every character outside the unreserved set is escaped, so "&", "=", "+" and "#" in a value
    // can never be read as structure of the query.
    QByteArray query;
    for (const auto &[name, value] : queryItems) {
        if (!query.isEmpty())
            query.append('&');
        query.append(QUrl::toPercentEncoding(name)).append('=').append(QUrl::toPercentEncoding(value));
    }
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

Result<QJsonValue, PlanUsageError> BackendQueries::sendBackendRESTRequest(
    HttpRequest request, const QString &accessToken, const CancellationToken &cancel) const
{
    request.setHeader("apikey", m_config.publicKey.toUtf8());
    request.setHeader("Authorization", "Bearer " + accessToken.toUtf8());
    request.idleTimeoutSeconds = timeouts::restQuery;

    const Result<HttpResponse, HttpError> sent = m_client.send(request, cancel);
    if (!sent.ok())
        return fail(PlanUsageError::unreachable());
    const HttpResponse &response = sent.value();
    const QJsonDocument document = QJsonDocument::fromJson(response.body);
    if (!response.isSuccess()) {
        std::optional<QString> message;
        const QJsonValue value = document.object().value(QStringLiteral("message"));
        if (document.isObject() && value.isString())
            message = value.toString();
        return fail(PlanUsageError::server(response.status, message));
    }
    if (document.isObject())
        return QJsonValue(document.object());
    if (document.isArray())
        return QJsonValue(document.array());
    return fail(PlanUsageError::unexpectedShape());
}

Result<QJsonValue, PlanUsageError> BackendQueries::fetchPlans(const QString &accessToken,
                                                              const CancellationToken &cancel) const
{
    const QUrl url = backendRESTRequest(QStringLiteral("plan"), planSelect);
    return sendBackendRESTRequest(HttpRequest::get(url, timeouts::restQuery), accessToken, cancel);
}

Result<QJsonValue, PlanUsageError> BackendQueries::fetchProfile(const QString &userId,
                                                                const QString &accessToken,
                                                                const CancellationToken &cancel) const
{
    // The id is escaped completely: a "&" or "," in it would otherwise add filters of its own.
    const QString query = QStringLiteral("select=plan_id,plan_expires_at&id=eq.")
        + QString::fromLatin1(QUrl::toPercentEncoding(userId));
    const QUrl url = backendRESTRequest(QStringLiteral("profile"), query);
    return sendBackendRESTRequest(HttpRequest::get(url, timeouts::restQuery), accessToken, cancel);
}

Result<QJsonValue, PlanUsageError> BackendQueries::fetchUsageSummary(
    const QString &userId, const QString &accessToken, const CancellationToken &cancel) const
{
    const QUrl url = backendRESTRequest(QStringLiteral("rpc/usage_summary"));
    const QByteArray body =
        QJsonDocument(QJsonObject{{QStringLiteral("p_user"), userId}}).toJson(QJsonDocument::Compact);
    return sendBackendRESTRequest(HttpRequest::postJson(url, body, timeouts::restQuery),
                                  accessToken, cancel);
}

Result<PlanUsage, PlanUsageError> BackendQueries::fetchPlanUsage(const QString &accessToken,
                                                                 const QString &userId,
                                                                 const QDateTime &now,
                                                                 const CancellationToken &cancel) const
{
    using Reply = Result<QJsonValue, PlanUsageError>;
    const CancellationToken queries;
    std::future<Reply> plans = std::async(std::launch::async, [this, accessToken, queries] {
        return fetchPlans(accessToken, queries);
    });
    std::future<Reply> profile = std::async(std::launch::async, [this, userId, accessToken, queries] {
        return fetchProfile(userId, accessToken, queries);
    });
    std::future<Reply> usage = std::async(std::launch::async, [this, userId, accessToken, queries] {
        return fetchUsageSummary(userId, accessToken, queries);
    });

    // Awaited in a fixed order, so the error reported is that of the first failing query in it.
    // The futures of std::async join their threads when they go out of scope.
    const Reply plansReply = awaitQuery(plans, cancel, queries);
    if (!plansReply.ok()) {
        queries.cancel();
        return fail(plansReply.error());
    }
    const Reply profileReply = awaitQuery(profile, cancel, queries);
    if (!profileReply.ok()) {
        queries.cancel();
        return fail(profileReply.error());
    }
    const Reply usageReply = awaitQuery(usage, cancel, queries);
    if (!usageReply.ok())
        return fail(usageReply.error());

    // The plans count only as a list of objects; anything else is no plans at all.
    QJsonArray planRows = plansReply.value().toArray();
    for (const QJsonValue &row : std::as_const(planRows)) {
        if (!row.isObject()) {
            planRows = QJsonArray();
            break;
        }
    }
    std::optional<PlanUsage> built = buildPlanUsage(planRows, firstRow(profileReply.value()),
                                                    firstRow(usageReply.value()), now);
    if (!built)
        return fail(PlanUsageError::unexpectedShape());
    return *built;
}

} // namespace quorlin::services
