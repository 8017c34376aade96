/*
 * Binds the wiki usage label and a fixed route, model and effort to a JSON completion client, then
 * passes each synthesis call and its cancellation token straight to it, returning its result
 * unchanged.
 */
#include "wiki/nyrawikisynthesizer.h"

namespace quorlin::wiki {

NyraWikiSynthesizer::NyraWikiSynthesizer(services::AIRoute route, QString model,
                                         QString reasoningEffort, QString reportsFolder)
    : m_completions(std::move(route), std::move(model), std::move(reasoningEffort), usageLabel,
                    std::move(reportsFolder))
{
}

Result<QString, services::GenerationError>
NyraWikiSynthesizer::synthesize(const QJsonArray &messages,
                                const services::CancellationToken &token) const
{
    return m_completions.complete(messages, token);
}

} // namespace quorlin::wiki
