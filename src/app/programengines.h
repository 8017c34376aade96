#pragma once

#include "app/bootstrapengines.h"
#include "processing/processingqueue.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

#include <memory>
#include <mutex>

namespace quorlin::search {
class VectorSearchEngine;
}
namespace quorlin::wiki {
class WikiResynthesizer;
}

namespace quorlin::app {

class AppState;

// The program's engines for the bootstrap: the processing queue over the state's database, the
// vector search engine with its keyword index, and the wiki re-synthesizer, each handed to the
// application state once it is ready. The re-synthesizer's work runs on the work pool
// (its calls block); the queue has its own thread. The queue tells the search engine of every
// note whose vectors it replaced, so searches see notes processed after their first read.
//
// Threads: GUI thread only. The state must outlive the engines; the destructor waits for the
// re-synthesizer's running work.
class ProgramEngines : public BootstrapEngines {
public:
    // The sidebar's status line while the queue cannot save a source's state for a reason other
    // than another program's lock.
    static const QString processingPausedText;
    // What the sidebar says while the queue is paused for block.
    static QString processingPauseText(processing::ProcessingQueue::StorageBlock block);

    explicit ProgramEngines(AppState &state);
    ~ProgramEngines() override;

    void createProcessingQueue() override;
    QFuture<void> recoverProcessing() override;
    void publishProcessingQueue() override;
    void createSearchAndWiki() override;
    QFuture<void> recoverWiki() override;
    void publishSearchAndWiki() override;
    void startProcessingRound() override;
    void backfillWikiEmbeddings() override;
    void backfillAfterModelLoad() override;
    void stop() override;

private:
    // Runs work on the thread pool unless stopped, and keeps its future for the destructor.
    QFuture<void> runInBackground(std::function<void()> work);

    // The search engine the queue's thread tells about replaced note vectors, once there is one.
    class VectorObserver {
    public:
        std::shared_ptr<search::VectorSearchEngine> engine() const;
        void setEngine(const std::shared_ptr<search::VectorSearchEngine> &engine);

    private:
        mutable std::mutex m_mutex;
        std::weak_ptr<search::VectorSearchEngine> m_engine; // guarded by m_mutex
    };

    AppState &m_state;
    const std::shared_ptr<VectorObserver> m_vectorObserver = std::make_shared<VectorObserver>();
    std::shared_ptr<processing::ProcessingQueue> m_queue;
    std::shared_ptr<search::VectorSearchEngine> m_searchEngine;
    std::shared_ptr<wiki::WikiResynthesizer> m_resynthesizer;
    QList<QFuture<void>> m_background;
    QObject m_context; // the context of the queued hops; its watchers die with it
    bool m_stopped = false;
};

} // namespace quorlin::app
