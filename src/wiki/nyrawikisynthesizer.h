#pragma once

#include "services/airoute.h"
#include "services/jsoncompletionclient.h"
#include "wiki/wikisynthesizer.h"

#include <QString>

namespace quorlin::wiki {

// The wiki synthesizer of the AI service: one non-streamed chat-completions request in JSON mode
// per pass over the route it was made with ("max_completion_tokens" 16000, idle time-out
// timeouts::generation), its usage traced under "wiki" with its reasoning effort. A call ends
// with exactly one of: the reply's content, AIRouteError::unauthorized (nothing sent), an
// HttpError, an AIFailure (isProxied from the route), or MarkdownGeneratorError
// invalidResponse / truncatedResponse. Nothing is retried or stored here.
//
// The application builds a new one whenever the AI route changes (model "gpt-6-nyra", effort
// "medium") and hands it to the re-synthesizer; a call in flight keeps its route.
//
// Threads: any thread, concurrently; immutable once shared. Each call blocks its thread until
// the reply is complete, so never call it on the GUI thread.
class NyraWikiSynthesizer : public WikiSynthesizer {
public:
    static inline const QString usageLabel = QStringLiteral("wiki");

    // reportsFolder receives the usage trace "usage.log".
    NyraWikiSynthesizer(services::AIRoute route, QString model, QString reasoningEffort,
                        QString reportsFolder);

    Result<QString, services::GenerationError>
    synthesize(const QJsonArray &messages,
               const services::CancellationToken &token = {}) const override;

private:
    services::JsonCompletionClient m_completions;
};

} // namespace quorlin::wiki
