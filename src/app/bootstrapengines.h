#pragma once

#include <QFuture>

namespace quorlin::app {

// The long-running engines the start-up bootstrap brings up, one call per step, in the order
// the bootstrap makes them: the processing queue, then the vector search engine and the wiki
// re-synthesizer. Each engine runs on its own thread; the calls here return at once, and the
// two recoveries finish their futures when the engine has done the work.
//
// Threads: GUI thread only.
class BootstrapEngines {
public:
    virtual ~BootstrapEngines() = default;

    // Makes the processing queue over the state's repositories and embedding service.
    virtual void createProcessingQueue() = 0;
    // On the queue: sources the last run left half-done go back to pending (or fail after their
    // last attempt), then the network monitor starts.
    virtual QFuture<void> recoverProcessing() = 0;
    // Hands the queue to the application state, so that screens and captures can wake it.
    virtual void publishProcessingQueue() = 0;
    // Makes the vector search engine (with its keyword index) and the wiki re-synthesizer, the
    // latter without a synthesizer until the AI wiring gives it one.
    virtual void createSearchAndWiki() = 0;
    // On the re-synthesizer: pages the last run left half-written are put right.
    virtual QFuture<void> recoverWiki() = 0;
    // Hands the search engine and the re-synthesizer to the application state.
    virtual void publishSearchAndWiki() = 0;
    // On the queue: a processing round, then the vectors of completed sources that have none.
    virtual void startProcessingRound() = 0;
    // On the re-synthesizer, when there is one: the vectors of pages that have none.
    virtual void backfillWikiEmbeddings() = 0;
    // Once the embedding model has loaded: both backfills, on the engines that exist now.
    virtual void backfillAfterModelLoad() = 0;
    // At quit: the queue stops (a note request in flight is given back, nothing half-written
    // stays) and no engine starts new work.
    virtual void stop() = 0;
};

} // namespace quorlin::app
