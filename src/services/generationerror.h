#pragma once

#include "services/airequesterror.h"
#include "services/markdowngeneratorerror.h"

namespace quorlin::services {

// Why a request that has the model write in JSON mode (a note, a wiki page) gave no text; an
// unusable or cut-off reply is a MarkdownGeneratorError.
using GenerationError = AIRequestError<MarkdownGeneratorError>;

} // namespace quorlin::services
