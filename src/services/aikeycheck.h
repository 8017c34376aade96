#pragma once

#include "services/httpclient.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace quorlin::services {

// Checks the user's own OpenAI key before it is stored: one chat-completions request for at most
// one completion token, classified by its status. The settings page stores the key unless the
// outcome is rejected.
class AIKeyCheck {
public:
    struct Result {
        enum class Kind {
            ok,               // the key was accepted for the model
            rejected,         // OpenAI refused the key (401)
            modelUnavailable, // the key works but may not use the model (403 or 404)
            inconclusive,     // rate limit, another status, or no answer
        };
        Kind kind = Kind::ok;
        QString message; // empty for ok

        static Result ok() { return {}; }

        friend bool operator==(const Result &, const Result &) = default;
    };

    AIKeyCheck() = delete;

    // The OpenAI chat-completions endpoint, taken from the configuration at the first call and
    // kept for the life of the process.
    static QUrl endpoint();

    // Sends the check to endpoint() (or the given endpoint) with an idle time-out of 15 seconds
    // and the key exactly as passed ("Bearer " + key, not trimmed). Never fails: every outcome,
    // a network failure included, is a Result. Blocks: call it off the GUI thread.
    static Result check(const QString &key, const QString &modelId);
    static Result check(const QUrl &endpoint, const QString &key, const QString &modelId,
                        const HttpClient &client = HttpClient());

    // OpenAI's error message: the non-empty string "message" of the body's "error" object;
    // none for anything else.
    static std::optional<QString> errorMessage(const QByteArray &body);
};

} // namespace quorlin::services
