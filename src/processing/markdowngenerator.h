#pragma once

#include "platform/result.h"
#include "processing/generatednote.h"
#include "processing/notegenerationerror.h"
#include "services/cancellationtoken.h"
#include "storage/source.h"

#include <functional>

namespace quorlin::processing {

// The note generator as the processing queue sees it: one source in, one note out. The queue
// holds an optional one and is handed a new one whenever the AI route changes.
//
// Threads: implementations say; generate blocks its thread for the whole request.
class MarkdownGenerator {
public:
    // (done, total) of a note written in parts; called on the generating thread, must not block.
    using ProgressHandler = std::function<void(int done, int total)>;

    virtual ~MarkdownGenerator() = default;

    virtual Result<GeneratedNote, NoteGenerationError>
    generate(const storage::Source &source, const ProgressHandler &progress = {},
             const services::CancellationToken &token = {}) const = 0;
};

} // namespace quorlin::processing
