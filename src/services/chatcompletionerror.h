#pragma once

#include "platform/result.h"
#include "services/aifailure.h"
#include "services/airoute.h"
#include "services/httpclient.h"
#include "services/nyraerror.h"

#include <variant>

namespace quorlin::services {

// Why a chat-completions request gave no answer, keeping the original error so that callers can
// tell the cases apart: the route could not authorise it (nothing was sent), the transfer failed
// (network, idle time-out, cancellation, an over-long line), the server answered with an error
// status, or a successful reply could not be read.
//
// Threads: an immutable value; copy it freely between threads.
class ChatCompletionError : public QuorlinError {
public:
    using Cause = std::variant<AIRouteError, HttpError, AIFailure, NyraError>;

    explicit ChatCompletionError(Cause cause) : m_cause(std::move(cause)) {}
    ChatCompletionError(AIRouteError error) : m_cause(std::move(error)) {}
    ChatCompletionError(HttpError error) : m_cause(std::move(error)) {}
    ChatCompletionError(AIFailure error) : m_cause(std::move(error)) {}
    ChatCompletionError(NyraError error) : m_cause(std::move(error)) {}

    const Cause &cause() const { return m_cause; }
    // The cause when it is of type T; null otherwise. The pointer lives as long as this error.
    template <typename T>
    const T *as() const
    {
        return std::get_if<T>(&m_cause);
    }

    // The request was stopped through its cancellation token: a stop, not a failure to show.
    bool isCancelled() const;

    // The cause's own description; a transfer failure gets a short Korean sentence of its kind
    // (libcurl's detail is for the log only).
    QString description() const override;

private:
    Cause m_cause;
};

} // namespace quorlin::services
