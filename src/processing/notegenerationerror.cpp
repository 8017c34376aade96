/*
 * Reads the held cause of a failed note request: whether it is a cancelled transfer, and its
 * description, with transfer errors worded by ChatCompletionError.
 */
#include "processing/notegenerationerror.h"

#include "services/chatcompletionerror.h"

namespace quorlin::processing {

bool NoteGenerationError::isCancelled() const
{
    const services::HttpError *transfer = as<services::HttpError>();
    return transfer && transfer->kind == services::HttpError::Kind::cancelled;
}

QString NoteGenerationError::description() const
{
    return std::visit([](const auto &error) -> QString {
        // Decided per cause type at compile time, so HttpError needs no description() of its own.
        if constexpr (std::is_same_v<std::decay_t<decltype(error)>, services::HttpError>)
            return services::ChatCompletionError(error).description();
        else
            return error.description();
    }, m_cause);
}

} // namespace quorlin::processing
