#pragma once

#include "platform/result.h"
#include "services/backendconfig.h"
#include "services/cancellationtoken.h"
#include "services/httpclient.h"
#include "services/planusage.h"

#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <optional>

namespace quorlin::services {

// The hosted backend's URL builders and the REST queries behind the account settings' plan
// usage. Every call blocks its thread on HttpClient: call it from a worker thread.
//
// Threads: any thread except the GUI thread for the fetches; the object is immutable.
class BackendQueries {
public:
    explicit BackendQueries(BackendConfig config) : m_config(std::move(config)) {}

    const BackendConfig &config() const { return m_config; }

    // The base URL + "rest/v1/" + path; query, already percent-encoded, is used verbatim, and
    // without one the URL has no query part at all.
    QUrl backendRESTRequest(const QString &path, const std::optional<QString> &query = {}) const;

    // The base URL + "auth/v1/" + path, with the items percent-encoded as its query; no "?" when
    // there are no items.
    QUrl authEndpointURL(const QString &path,
                         const QList<QPair<QString, QString>> &queryItems = {}) const;

    // Sends request (method, URL and body prepared by the caller) with "apikey", the bearer
    // access token and the 15-second time-out. Gives the reply's JSON object or array; a failed
    // transport is unreachable, a non-2xx status is server (with the body's top-level "message"
    // when it has one), and a 2xx body that is not a JSON object or array is unexpectedShape.
    Result<QJsonValue, PlanUsageError> sendBackendRESTRequest(
        HttpRequest request, const QString &accessToken, const CancellationToken &cancel = {}) const;

    // GET "plan" with the plan columns.
    Result<QJsonValue, PlanUsageError> fetchPlans(const QString &accessToken,
                                                  const CancellationToken &cancel = {}) const;
    // GET "profile" of one user; the user id is percent-encoded into the filter.
    Result<QJsonValue, PlanUsageError> fetchProfile(const QString &userId, const QString &accessToken,
                                                    const CancellationToken &cancel = {}) const;
    // POST "rpc/usage_summary" with {"p_user": userId}.
    Result<QJsonValue, PlanUsageError> fetchUsageSummary(const QString &userId,
                                                         const QString &accessToken,
                                                         const CancellationToken &cancel = {}) const;

    // Runs the three queries at once and combines their first rows with buildPlanUsage (now
    // decides whether the plan has expired). The error is that of the first failing query in the
    // order plans, profile, usage; the queries still running are then cancelled. No plan row
    // for the user's plan is unexpectedShape. Setting cancel makes the queries fail as
    // unreachable.
    Result<PlanUsage, PlanUsageError> fetchPlanUsage(const QString &accessToken,
                                                     const QString &userId, const QDateTime &now,
                                                     const CancellationToken &cancel = {}) const;

private:
    BackendConfig m_config;
    HttpClient m_client;
};

} // namespace quorlin::services
