#pragma once

#include "app/aiwiring.h"
#include "chat/appguide.h"
#include "storage/datalocations.h"

#include <QFuture>
#include <QList>

#include <functional>

namespace quorlin::storage {
class DatabaseQueue;
}

namespace quorlin::app {

// The program's AI consumers: NoteGenerator for the processing queue, NyraWikiSynthesizer for
// the re-synthesizer and NyraChatEngine (with a reranker of its own) for the chat screens, all
// over the route they are given and the model "gpt-6-nyra".
//
// Threads: GUI thread, like AIWiring. dbQueue must outlive every consumer made.
class NyraAIConsumers : public AIConsumerFactory {
public:
    // The current texts of the three global shortcuts for the chat engine's guide; called on the
    // engine's thread. Without one the defaults are written.
    using ShortcutTexts = std::function<chat::AppGuideShortcutTexts()>;

    // The reasoning effort of every wiki synthesis request.
    static inline const QString wikiReasoningEffort = QStringLiteral("medium");

    NyraAIConsumers(storage::DatabaseQueue &dbQueue, storage::DataLocations locations,
                    ShortcutTexts shortcutTexts = {});
    // Waits for the wiki catch-ups still running.
    ~NyraAIConsumers() override;

    void configureNoteGenerator(const std::shared_ptr<processing::ProcessingQueue> &queue,
                                const std::optional<services::AIRoute> &route) override;
    void configureWikiSynthesizer(const std::shared_ptr<wiki::WikiResynthesizer> &resynthesizer,
                                  const std::optional<services::AIRoute> &route,
                                  bool catchUp) override;
    // The engine keeps searchEngine and its reranker alive for as long as it lives.
    std::shared_ptr<chat::ChatEngineProtocol>
    makeChatEngine(const services::AIRoute &route,
                   const std::shared_ptr<search::VectorSearchEngine> &searchEngine) override;

private:
    storage::DatabaseQueue &m_dbQueue;
    storage::DataLocations m_locations;
    ShortcutTexts m_shortcutTexts;
    QList<QFuture<void>> m_catchUps; // the re-synthesis catch-ups started here, GUI thread only
};

} // namespace quorlin::app
