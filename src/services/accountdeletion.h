#pragma once

#include "services/backendconfig.h"
#include "services/cancellationtoken.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>

#include <optional>

namespace quorlin::services {

class AuthController;

// Deletes the user's hosted account from the account settings: the backend's deletion function,
// called with the access token of a valid session, then sign-out through the controller.
//
// Threads: GUI thread only. The call runs on the object's own pool and its answer comes back to
// the GUI thread, where the returned future is finished.
class AccountDeletion : public QObject {
    Q_OBJECT

public:
    // auth is observed, not owned; once it is gone every deletion ends as a cancelled future.
    AccountDeletion(BackendConfig config, AuthController *auth, QObject *parent = nullptr);
    // Cancels a running call and waits for it to return; a pending future ends cancelled.
    ~AccountDeletion() override;

    // Deletes the account on the backend, then signs out. Finishes with none on success, else
    // the message to show; a failure leaves the session and the sign-in state alone.
    QFuture<std::optional<QString>> deleteAccount();

private:
    BackendConfig m_config;
    QPointer<AuthController> m_auth;
    // Cancelled by the destructor so that the pool's call ends promptly.
    CancellationToken m_lifetime;
    QThreadPool m_pool;
};

} // namespace quorlin::services
