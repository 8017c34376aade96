#include "app/nyraaiconsumers.h"

#include "chat/nyrachatengine.h"
#include "platform/workpool.h"
#include "processing/notegenerator.h"
#include "processing/processingqueue.h"
#include "processing/sourcetext.h"
#include "search/rerankerservice.h"
#include "search/vectorsearchengine.h"
#include "services/backendconfig.h"
#include "services/chatcompletions.h"
#include "wiki/nyrawikisynthesizer.h"
#include "wiki/wikiresynthesizer.h"

#include <QtConcurrent/QtConcurrentRun>

namespace quorlin::app {

namespace {

// The chat engine refers to its search engine and reranker without owning them; this keeps
// them together for as long as anyone holds the engine.
struct ChatEngineParts {
    std::shared_ptr<search::VectorSearchEngine> searchEngine;
    std::unique_ptr<search::RerankerService> reranker;
    std::unique_ptr<chat::NyraChatEngine> engine;
};

chat::AppGuideShortcutTexts defaultShortcutTexts()
{
    return chat::AppGuide::shortcutTexts(
        [](const platform::GlobalShortcutName &name) { return name.defaultKeys; });
}

} // namespace

NyraAIConsumers::NyraAIConsumers(storage::DatabaseQueue &dbQueue, storage::DataLocations locations,
                                 ShortcutTexts shortcutTexts)
    : m_dbQueue(dbQueue), m_locations(std::move(locations)),
      m_shortcutTexts(shortcutTexts ? std::move(shortcutTexts) : ShortcutTexts(&defaultShortcutTexts))
{
}

NyraAIConsumers::~NyraAIConsumers()
{
    // A catch-up holds the re-synthesizer, which reads the database the state closes next.
    for (const QFuture<void> &catchUp : std::as_const(m_catchUps))
        platform::dropOrWaitFor(catchUp);
}

void NyraAIConsumers::configureNoteGenerator(const std::shared_ptr<processing::ProcessingQueue> &queue,
                                             const std::optional<services::AIRoute> &route)
{
    std::shared_ptr<const processing::MarkdownGenerator> generator;
    if (route)
        generator = std::make_shared<processing::NoteGenerator>(*route, m_locations);
    // Taken on the queue's thread, which then starts a round for the sources that waited.
    [[maybe_unused]] const QFuture<void> handedOver = queue->setMarkdownGenerator(std::move(generator));
}

void NyraAIConsumers::configureWikiSynthesizer(const std::shared_ptr<wiki::WikiResynthesizer> &resynthesizer,
                                               const std::optional<services::AIRoute> &route,
                                               bool catchUp)
{
    std::shared_ptr<const wiki::WikiSynthesizer> synthesizer;
    if (route)
        synthesizer = std::make_shared<wiki::NyraWikiSynthesizer>(
            *route, services::aiModelId, wikiReasoningEffort, m_locations.reportsDirectory());
    // Set under the re-synthesizer's lock; a run in progress keeps the one it began with.
    resynthesizer->setSynthesizer(std::move(synthesizer));
    if (!catchUp)
        return;
    m_catchUps.removeIf([](const QFuture<void> &running) { return running.isFinished(); });
    // One catch-up at a time: a second one would read the same pending pages and send them again.
    if (!m_catchUps.isEmpty())
        return;
    m_catchUps.append(
        QtConcurrent::run(&platform::workPool(), [resynthesizer] { resynthesizer->resynthesizeAll(); }));
}

std::shared_ptr<chat::ChatEngineProtocol>
NyraAIConsumers::makeChatEngine(const services::AIRoute &route,
                                const std::shared_ptr<search::VectorSearchEngine> &searchEngine)
{
    auto parts = std::make_shared<ChatEngineParts>();
    parts->searchEngine = searchEngine;
    parts->reranker = std::make_unique<search::RerankerService>(m_locations.modelsDirectory());
    parts->engine = std::make_unique<chat::NyraChatEngine>(
        *searchEngine, m_dbQueue, m_locations,
        services::ChatCompletionsClient(route, m_locations.reportsDirectory(), services::aiModelId),
        parts->reranker.get(), &processing::sourcePromptText, m_shortcutTexts);
    return std::shared_ptr<chat::ChatEngineProtocol>(parts, parts->engine.get());
}

} // namespace quorlin::app
