/*
 * Runs a load in two asynchronous steps: the auth controller provides a token, then the queries
 * run on the pool and their result comes back to the setters. One promise travels through both
 * callbacks and is finished at whichever step the load ends. The setters are the one place where
 * the displayed state changes, and they signal only real changes.
 */
#include "services/planusageloader.h"

#include "platform/log.h"
#include "platform/threading.h"
#include "platform/workwaits.h"
#include "services/authcontroller.h"
#include "services/runinbackground.h"

#include <QPromise>

#include <memory>

namespace quorlin::services {

namespace {

const QString msgUsageNoSession = QStringLiteral("로그인 세션을 확인하지 못했어요.");

} // namespace

PlanUsageLoader::PlanUsageLoader(BackendConfig config, AuthController *auth, Clock clock,
                                 QObject *parent)
    : QObject(parent), m_queries(std::move(config)), m_auth(auth), m_clock(std::move(clock))
{
    // The three queries of one load run side by side inside fetchPlanUsage; one thread here
    // keeps loads from piling up.
    m_pool.setMaxThreadCount(1);
    if (m_auth) {
        connect(m_auth, &AuthController::signedOut, this, [this] {
            setUsage(std::nullopt);
            setUsageError(std::nullopt);
        });
    }
}

PlanUsageLoader::~PlanUsageLoader()
{
    // The order matters: cancelling first lets a running query return early, while waiting first
    // would hold the destructor until the query ended by itself.
    m_lifetime.cancel();
    platform::waitForPoolAtExit(m_pool);
}

QFuture<void> PlanUsageLoader::loadUsage()
{
    Q_ASSERT(isGuiThread());
    // Shared because both callbacks need it after this method has returned. If the last copy is
    // dropped unfinished, QPromise cancels the future, so a caller does not wait forever.
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> future = done->future();

    // The session is read up front for its user id, which is then captured for the whole load.
    const std::optional<AuthSession> session =
        m_auth ? m_auth->storedSession() : std::optional<AuthSession>();
    if (!m_auth || !m_auth->state().isSignedIn() || !session) {
        setUsage(std::nullopt);
        done->finish();
        return future;
    }
    QPointer<PlanUsageLoader> self(this);
    m_auth->withValidSession([self, done, userId = session->userId](std::optional<QString> token) {
        if (!self)
            return;
        // This exit comes before the loading flag is raised, so there is no flag to lower.
        if (!token) {
            self->setUsageError(msgUsageNoSession);
            done->finish();
            return;
        }
        self->setLoadingUsage(true);
        const QDateTime now = self->m_clock ? self->m_clock() : QDateTime::currentDateTimeUtc();
        runInBackground(
            self->m_pool, self.data(),
            [queries = self->m_queries, token = *token, userId, now, cancel = self->m_lifetime] {
                return queries.fetchPlanUsage(token, userId, now, cancel);
            },
            [self, done](const Result<PlanUsage, PlanUsageError> &result) {
                if (result.ok()) {
                    self->setUsage(result.value());
                    self->setUsageError(std::nullopt);
                } else {
                    const QString description = result.error().description();
                    self->setUsage(std::nullopt);
                    self->setUsageError(description);
                    logAuth(QStringLiteral("사용량 조회 실패: ") + loggable(description));
                }
                self->setLoadingUsage(false);
                // Finished last, so whoever waits on the future finds usage, error and loading
                // flag already settled.
                done->finish();
            });
    });
    return future;
}

void PlanUsageLoader::setUsage(const std::optional<PlanUsage> &usage)
{
    // An equal value emits nothing. The new value is stored before the signal, so a slot that
    // calls usage() reads the new one; the two setters below work the same way.
    if (m_usage == usage)
        return;
    m_usage = usage;
    Q_EMIT usageChanged();
}

void PlanUsageLoader::setLoadingUsage(bool loading)
{
    if (m_isLoadingUsage == loading)
        return;
    m_isLoadingUsage = loading;
    Q_EMIT loadingUsageChanged();
}

void PlanUsageLoader::setUsageError(const std::optional<QString> &message)
{
    if (m_usageError == message)
        return;
    m_usageError = message;
    Q_EMIT usageErrorChanged();
}

} // namespace quorlin::services
