#pragma once

#include "platform/result.h"
#include "services/aifailure.h"
#include "services/airoute.h"
#include "services/httpclient.h"

#include <type_traits>
#include <variant>

namespace quorlin::services {

// The short Korean sentence of a failed transfer; libcurl's detail is for the log only.
QString aiTransferDescription(const HttpError &error);

// Why an AI chat-completions request gave no usable answer, keeping the original error so that
// callers can tell the cases apart: the route could not authorise it (nothing was sent), the
// transfer failed (network, idle time-out, cancellation, an over-long line), the server answered
// with an error status, or a successful reply could not be read (ReplyError, which the kind of
// request decides).
//
// Threads: an immutable value; copy it freely between threads.
template <typename ReplyError>
class AIRequestError : public QuorlinError {
public:
    using Cause = std::variant<AIRouteError, HttpError, AIFailure, ReplyError>;

    explicit AIRequestError(Cause cause) : m_cause(std::move(cause)) {}
    AIRequestError(AIRouteError error) : m_cause(std::move(error)) {}
    AIRequestError(HttpError error) : m_cause(std::move(error)) {}
    AIRequestError(AIFailure error) : m_cause(std::move(error)) {}
    AIRequestError(ReplyError error) : m_cause(std::move(error)) {}

    const Cause &cause() const { return m_cause; }
    // The cause when it is of type T; null otherwise. The pointer lives as long as this error.
    template <typename T>
    const T *as() const
    {
        return std::get_if<T>(&m_cause);
    }

    // The request was stopped through its cancellation token: a stop, not a failure to show.
    bool isCancelled() const
    {
        const HttpError *transfer = as<HttpError>();
        return transfer && transfer->kind == HttpError::Kind::cancelled;
    }

    // The cause's own description; a transfer failure gets aiTransferDescription.
    QString description() const override
    {
        return std::visit([](const auto &error) -> QString {
            if constexpr (std::is_same_v<std::decay_t<decltype(error)>, HttpError>)
                return aiTransferDescription(error);
            else
                return error.description();
        }, m_cause);
    }

private:
    Cause m_cause;
};

} // namespace quorlin::services
