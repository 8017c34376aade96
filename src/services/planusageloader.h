#pragma once

#include "services/backendqueries.h"
#include "services/cancellationtoken.h"
#include "services/planusage.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <optional>

namespace quorlin::services {

class AuthController;

// The plan usage shown in the account settings: loads the signed-in user's plan and its use from
// the backend into usage/usageError, and clears both when the user signs out.
//
// Threads: GUI thread only. The queries run on the object's own pool and their result comes back
// to the GUI thread, where the returned future is finished.
class PlanUsageLoader : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    // auth is observed, not owned; once it is gone loadUsage() only clears usage. A null clock
    // reads the system's UTC time.
    PlanUsageLoader(BackendConfig config, AuthController *auth, Clock clock = {},
                    QObject *parent = nullptr);
    // Cancels the running queries and waits for them to return; a pending future ends cancelled.
    ~PlanUsageLoader() override;

    const std::optional<PlanUsage> &usage() const { return m_usage; }
    bool isLoadingUsage() const { return m_isLoadingUsage; }
    const std::optional<QString> &usageError() const { return m_usageError; }

    // Loads the plan usage into usage/usageError; the future finishes when it has landed. Signed
    // out or authorizing, it only clears usage. Without a valid session (one that could not be
    // refreshed) usageError says so and usage stays as it was.
    QFuture<void> loadUsage();

Q_SIGNALS:
    void usageChanged();
    void loadingUsageChanged();
    void usageErrorChanged();

private:
    void setUsage(const std::optional<PlanUsage> &usage);
    void setLoadingUsage(bool loading);
    void setUsageError(const std::optional<QString> &message);

    BackendQueries m_queries;
    QPointer<AuthController> m_auth;
    Clock m_clock;
    // Cancelled by the destructor so that the pool's queries end promptly.
    CancellationToken m_lifetime;
    QThreadPool m_pool;

    std::optional<PlanUsage> m_usage;
    bool m_isLoadingUsage = false;
    std::optional<QString> m_usageError;
};

} // namespace quorlin::services
