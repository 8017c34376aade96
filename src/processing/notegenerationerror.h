#pragma once

#include "platform/result.h"
#include "services/markdowngeneratorerror.h"
#include "services/aifailure.h"
#include "services/airoute.h"
#include "services/httpclient.h"

#include <variant>

namespace quorlin::processing {

using services::MarkdownGeneratorError;

// Why generating a note failed, keeping the original error so the processing queue can classify
// it: the route could not authorise the request (nothing was sent), the transfer failed
// (network, time-out, cancellation), the AI service answered with an error status, or the reply
// could not be used (MarkdownGeneratorError).
//
// Threads: an immutable value; copy it freely between threads.
class NoteGenerationError : public QuorlinError {
public:
    using Cause = std::variant<services::AIRouteError, services::HttpError, services::AIFailure,
                               MarkdownGeneratorError>;

    explicit NoteGenerationError(Cause cause) : m_cause(std::move(cause)) {}
    NoteGenerationError(services::AIRouteError error) : m_cause(std::move(error)) {}
    NoteGenerationError(services::HttpError error) : m_cause(std::move(error)) {}
    NoteGenerationError(services::AIFailure error) : m_cause(std::move(error)) {}
    NoteGenerationError(MarkdownGeneratorError error) : m_cause(std::move(error)) {}

    const Cause &cause() const { return m_cause; }
    // The cause when it is of type T; null otherwise. The pointer lives as long as this error.
    template <typename T>
    const T *as() const
    {
        return std::get_if<T>(&m_cause);
    }

    bool isCancelled() const;
    // The cause's Korean description (a transfer failure gets the chat client's sentence).
    QString description() const override;

private:
    Cause m_cause;
};

} // namespace quorlin::processing
