#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace quorlin::services {

// The one error of a failed AI chat-completions request (an answer whose status is outside
// 200-299), whichever way it went: straight to OpenAI with the user's own key, or through the
// hosted proxy. Senders build it with parse() from the status, the error body and whether the
// request was proxied, and pass it on unchanged; description() is the Korean text the user sees.
// The processing pipeline also reads code and status to decide whether a failure is temporary.
//
// Threads: an immutable value; copy it freely between threads.
class AIFailure : public QuorlinError {
public:
    struct Quota {
        std::optional<QString> plan;  // carried, not shown
        std::optional<QString> scope; // carried, not shown
        std::optional<qint64> used;
        std::optional<qint64> limit;
        std::optional<QString> unit;

        // "used/limit" in plain decimal when both are present and the server named no unit;
        // none otherwise.
        std::optional<QString> usageText() const;

        friend bool operator==(const Quota &, const Quota &) = default;
    };

    int status = 0;
    std::optional<QString> code;
    std::optional<QString> message;
    std::optional<Quota> quota; // parse() always sets it, each field possibly absent
    bool isProxied = false;

    AIFailure() = default;
    AIFailure(int status, std::optional<QString> code, std::optional<QString> message,
              std::optional<Quota> quota, bool isProxied);

    // Never fails: a body that is empty, not JSON, an HTML page or JSON of another shape leaves
    // code, message and the quota fields absent. When the body's "error" holds an object, only
    // that object is read; otherwise the top-level object is.
    static AIFailure parse(int status, const QByteArray &body, bool isProxied);

    // The text for the user: the server code's message when there is one, else the status
    // message of the route the request took. Never empty.
    QString errorDescription() const;
    QString description() const override { return errorDescription(); }

    // The message for a known server error code; none when the code is absent or unknown.
    std::optional<QString> serverCodeMessage() const;
    QString proxiedStatusMessage() const;
    QString ownKeyStatusMessage() const;

    friend bool operator==(const AIFailure &a, const AIFailure &b)
    {
        return a.status == b.status && a.code == b.code && a.message == b.message
               && a.quota == b.quota && a.isProxied == b.isProxied;
    }
};

} // namespace quorlin::services
