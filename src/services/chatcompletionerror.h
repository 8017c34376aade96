#pragma once

#include "services/airequesterror.h"
#include "services/nyraerror.h"

namespace quorlin::services {

// Why a chat request (answer, follow-up rewrite, title) gave no answer; an unreadable successful
// reply is a NyraError.
using ChatCompletionError = AIRequestError<NyraError>;

} // namespace quorlin::services
