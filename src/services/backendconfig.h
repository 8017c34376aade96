#pragma once

#include <QString>
#include <QUrl>

namespace quorlin::services {

// Where the hosted backend and the OpenAI service are reached, and the backend's public API key.
// Each value is looked up in this order, the first usable one winning:
//   1. the environment ("QUORLIN_BACKEND_URL", "QUORLIN_BACKEND_KEY", "QUORLIN_OPENAI_BASE_URL"),
//      which is how tests point everything at 127.0.0.1;
//   2. the user defaults ("backend.baseURL", "backend.publicKey", "openAI.baseURL");
//   3. the build-time defaults (CMake cache variables QUORLIN_BACKEND_URL, QUORLIN_BACKEND_KEY,
//      QUORLIN_OPENAI_BASE_URL).
// A base URL is usable when it is an https URL with a host, or an http URL whose host is the
// loopback address (tokens never travel in clear text to another machine); trailing "/" are
// dropped. An unusable value is skipped with one log line naming its source, never its value.
//
// Threads: any thread; every call reads the sources afresh.
struct BackendConfig {
    QUrl baseUrl;      // without a trailing "/"
    QString publicKey; // may be empty when the build supplied none

    // The base URL, one "/", then path (for example "functions/v1/ai-proxy").
    QUrl endpoint(const QString &path) const;

    static BackendConfig current();
};

namespace backendpaths {
inline const QString aiProxy = QStringLiteral("functions/v1/ai-proxy");
inline const QString deleteAccount = QStringLiteral("functions/v1/delete-account");
inline const QString usageReport = QStringLiteral("functions/v1/usage-report");
inline const QString diagnosticsReport = QStringLiteral("functions/v1/diagnostics-report");
inline const QString auth = QStringLiteral("auth/v1/");
inline const QString rest = QStringLiteral("rest/v1/");
} // namespace backendpaths

// The OpenAI service's base URL (no trailing "/"), looked up like the backend's.
QUrl openAIBaseUrl();
// The chat-completions endpoint: the OpenAI base URL with "/v1/chat/completions", or with
// "/chat/completions" when the base URL already ends in "/v1".
QUrl openAIChatCompletionsUrl();

// The model id the application requests.
inline const QString aiModelId = QStringLiteral("gpt-6-nyra");

} // namespace quorlin::services
