#pragma once

#include "platform/result.h"
#include "services/cancellationtoken.h"
#include "services/generationerror.h"

#include <QJsonArray>
#include <QString>

namespace quorlin::wiki {

// How the re-synthesizer reaches the model: the messages of one pass in, the raw reply text out.
// The re-synthesizer holds an optional one; while it holds none, no page is synthesized.
//
// Threads: implementations say; synthesize blocks its thread for the whole request.
class WikiSynthesizer {
public:
    virtual ~WikiSynthesizer() = default;

    // messages are chat messages with the string keys "role" and "content" (see
    // wikiSynthesisMessages). Returns the reply text unchanged, or why there is none.
    virtual Result<QString, services::GenerationError>
    synthesize(const QJsonArray &messages, const services::CancellationToken &token = {}) const = 0;
};

} // namespace quorlin::wiki
