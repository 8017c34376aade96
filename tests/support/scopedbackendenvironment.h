#pragma once

#include <QByteArray>
#include <QString>

namespace quorlin::test {

// Points the backend configuration (QUORLIN_BACKEND_URL, QUORLIN_BACKEND_KEY) at a local server
// for the object's lifetime, then removes both variables.
class ScopedBackendEnvironment {
public:
    static inline const QByteArray publicKey = "public-key";

    explicit ScopedBackendEnvironment(const QString &baseUrl)
    {
        qputenv("QUORLIN_BACKEND_URL", baseUrl.toUtf8());
        qputenv("QUORLIN_BACKEND_KEY", publicKey);
    }
    ~ScopedBackendEnvironment()
    {
        qunsetenv("QUORLIN_BACKEND_URL");
        qunsetenv("QUORLIN_BACKEND_KEY");
    }
    ScopedBackendEnvironment(const ScopedBackendEnvironment &) = delete;
    ScopedBackendEnvironment &operator=(const ScopedBackendEnvironment &) = delete;
};

} // namespace quorlin::test
