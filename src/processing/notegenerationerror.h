#pragma once

#include "services/generationerror.h"

namespace quorlin::processing {

using services::MarkdownGeneratorError;

// Why generating a note failed: the shared error of the requests that write in JSON mode.
using NoteGenerationError = services::GenerationError;

} // namespace quorlin::processing
