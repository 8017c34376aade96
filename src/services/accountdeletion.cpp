/*
 * Sends one authenticated POST to the backend and reduces its outcome to a single optional
 * message. Control starts on the GUI thread, waits for the controller's session check, moves to a
 * one-thread pool for the blocking send and returns to a reply handler. A shared promise travels
 * through these callbacks, so the branch that answers finishes the future the caller already
 * holds.
 */
#include "services/accountdeletion.h"

#include "platform/threading.h"
#include "platform/workwaits.h"
#include "services/authcontroller.h"
#include "services/httpclient.h"
#include "services/runinbackground.h"

#include <QPromise>

#include <memory>

namespace quorlin::services {

namespace {

const QString msgDeleteNoSession =
    QStringLiteral("로그인이 만료돼 지우지 못했어요. 다시 로그인한 뒤 시도해 주세요.");
const QString msgDeleteNetwork = QStringLiteral("네트워크가 끊겨 계정을 지우지 못했어요.");

} // namespace

AccountDeletion::AccountDeletion(BackendConfig config, AuthController *auth, QObject *parent)
    : QObject(parent), m_config(std::move(config)), m_auth(auth)
{
    // With one thread, overlapping deletions queue up instead of running side by side.
    m_pool.setMaxThreadCount(1);
}

AccountDeletion::~AccountDeletion()
{
    // Cancel before waiting: the running send holds a copy of this token, and otherwise the wait
    // would last until the request ended by itself.
    m_lifetime.cancel();
    platform::waitForPoolAtExit(m_pool);
}

QFuture<std::optional<QString>> AccountDeletion::deleteAccount()
{
    Q_ASSERT(isGuiThread());
    // QPromise can only be moved, so a shared_ptr lets the copied callbacks hold the same one.
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    promise->start();
    QFuture<std::optional<QString>> future = promise->future();
    // A promise dropped unfinished (this object or the controller is gone) ends cancelled.
    if (!m_auth)
        return future;
    auto answer = [promise](std::optional<QString> message) {
        promise->addResult(std::move(message));
        promise->finish();
    };
    QPointer<AccountDeletion> self(this);
    m_auth->withValidSession([self, answer](std::optional<QString> token) {
        if (!self)
            return;
        if (!token) {
            answer(msgDeleteNoSession);
            return;
        }
        HttpRequest request;
        request.method = "POST";
        request.url = self->m_config.endpoint(backendpaths::deleteAccount);
        request.idleTimeoutSeconds = timeouts::accountDeletion;
        request.setHeader("Authorization", "Bearer " + token->toUtf8());
        request.setHeader("apikey", self->m_config.publicKey.toUtf8());
        runInBackground(
            self->m_pool, self.data(),
            [request, cancel = self->m_lifetime] { return HttpClient().send(request, cancel); },
            [self, answer](const Result<HttpResponse, HttpError> &reply) {
                // Not ok means that no response arrived; an HTTP 500 is still ok here and reaches
                // the last branch.
                if (!reply.ok()) {
                    answer(msgDeleteNetwork);
                } else if (reply.value().isSuccess()) {
                    // The controller may have gone while the request ran; the deletion still
                    // counts as a success.
                    if (self->m_auth)
                        self->m_auth->signOut();
                    answer(std::nullopt);
                } else {
                    answer(authErrorMessage(reply.value().body)
                               .value_or(QStringLiteral("계정을 지우지 못했어요(%1). 잠시 후 다시 "
                                                        "시도해 주세요.")
                                             .arg(reply.value().status)));
                }
            });
    });
    return future;
}

} // namespace quorlin::services
