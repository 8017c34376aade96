#include "app/programengines.h"

#include "app/appstate.h"
#include "app/futurewatch.h"
#include "platform/threading.h"
#include "platform/workpool.h"
#include "processing/processingqueue.h"
#include "processing/sourcetext.h"
#include "search/vectorsearchengine.h"
#include "storage/appdatabase.h"
#include "storage/databaseerror.h"
#include "wiki/wikiresynthesizer.h"

#include <QMetaObject>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace quorlin::app {

const QString ProgramEngines::processingPausedText =
    QStringLiteral("저장하지 못해 정리를 멈췄어요. 저장 공간을 확인해 주세요.");

QString ProgramEngines::processingPauseText(processing::ProcessingQueue::StorageBlock block)
{
    // A lock is not a full disk: the user has another program to wait for, not room to make.
    return block == processing::ProcessingQueue::StorageBlock::locked ? storage::DatabaseError::lockedText
                                                                      : processingPausedText;
}

std::shared_ptr<search::VectorSearchEngine> ProgramEngines::VectorObserver::engine() const
{
    std::lock_guard lock(m_mutex);
    return m_engine.lock();
}

void ProgramEngines::VectorObserver::setEngine(const std::shared_ptr<search::VectorSearchEngine> &engine)
{
    std::lock_guard lock(m_mutex);
    m_engine = engine;
}

ProgramEngines::ProgramEngines(AppState &state) : m_state(state) {}

ProgramEngines::~ProgramEngines()
{
    stop();
    for (const QFuture<void> &work : std::as_const(m_background))
        platform::dropOrWaitFor(work);
}

QFuture<void> ProgramEngines::runInBackground(std::function<void()> work)
{
    if (m_stopped)
        return QtFuture::makeReadyFuture();
    // Finished work is dropped so that the list stays short.
    m_background.removeIf([](const QFuture<void> &running) { return running.isFinished(); });
    // Recoveries and backfills: nobody waits for them.
    QFuture<void> future = platform::runInBackground(std::move(work));
    m_background.append(future);
    return future;
}

void ProgramEngines::createProcessingQueue()
{
    Q_ASSERT(isGuiThread());
    storage::AppDatabase &database = m_state.database();
    processing::ProcessingQueue::Options options;
    options.recordUsage = m_state.usageRecorder();
    // Searches read a note's vectors again once the queue has replaced them. The engine is made
    // after the queue; a report before it exists is not needed, as its first search reads every row.
    options.vectorsReplaced = [observer = m_vectorObserver](const QString &sourceId) {
        if (const std::shared_ptr<search::VectorSearchEngine> engine = observer->engine())
            engine->noteVectorsReplaced(sourceId);
    };
    // Told on the queue's thread; the queue stops (in stop()) before the state goes.
    options.storageBlocked = [state = &m_state](std::optional<processing::ProcessingQueue::StorageBlock> block) {
        const std::optional<QString> pause = block ? std::optional<QString>(processingPauseText(*block)) : std::nullopt;
        QMetaObject::invokeMethod(
            state, [state, pause] { state->setProcessingPause(pause); }, Qt::QueuedConnection);
    };
    m_queue = std::make_shared<processing::ProcessingQueue>(
        m_state.sourceRepository(), m_state.embeddingService(), database.dbQueue(),
        std::move(options));
    // Erasing all local data closes the database; the queue stops first.
    m_queue->registerStopHook(database);
}

QFuture<void> ProgramEngines::recoverProcessing()
{
    QFuture<void> recovered = m_queue->recoverInterruptedSources();
    // Posted after the recovery, so a network wake-up never runs before it.
    m_queue->startNetworkMonitor();
    return recovered;
}

void ProgramEngines::publishProcessingQueue()
{
    m_state.setProcessingQueue(m_queue);
}

void ProgramEngines::createSearchAndWiki()
{
    storage::AppDatabase &database = m_state.database();
    m_searchEngine = std::make_shared<search::VectorSearchEngine>(
        m_state.embeddingService(), database.dbQueue(), m_state.locations(),
        &processing::sourcePromptText);
    m_vectorObserver->setEngine(m_searchEngine);
    m_resynthesizer = std::make_shared<wiki::WikiResynthesizer>(
        m_state.sourceRepository(), m_state.wikiRepository(), m_state.embeddingService(),
        m_searchEngine.get());
}

QFuture<void> ProgramEngines::recoverWiki()
{
    return runInBackground([resynthesizer = m_resynthesizer] { resynthesizer->recoverInterrupted(); });
}

void ProgramEngines::publishSearchAndWiki()
{
    m_state.setSearchEngine(m_searchEngine);
    m_state.setWikiResynthesizer(m_resynthesizer);
}

void ProgramEngines::startProcessingRound()
{
    // Both are posted to the queue's thread in this order: the round, then the backfill.
    [[maybe_unused]] QFuture<void> round = m_queue->kick();
    [[maybe_unused]] QFuture<void> backfill = m_queue->backfillEmbeddings();
}

void ProgramEngines::backfillWikiEmbeddings()
{
    if (const std::shared_ptr<wiki::WikiResynthesizer> resynthesizer = m_state.wikiResynthesizer())
        runInBackground([resynthesizer] { resynthesizer->backfillEmbeddings(); });
}

void ProgramEngines::backfillAfterModelLoad()
{
    // The engines as they are now; either may still be missing when the model loads early.
    const std::shared_ptr<processing::ProcessingQueue> queue = m_queue;
    const std::shared_ptr<wiki::WikiResynthesizer> resynthesizer = m_resynthesizer;
    const auto backfillPages = [this, resynthesizer] {
        if (resynthesizer)
            runInBackground([resynthesizer] { resynthesizer->backfillEmbeddings(); });
    };
    if (!queue)
        return backfillPages();
    // The pages follow the notes, also when a stop refused the notes' backfill.
    onFinished(queue->backfillEmbeddings(), &m_context, backfillPages);
}

void ProgramEngines::stop()
{
    Q_ASSERT(isGuiThread());
    if (!std::exchange(m_stopped, true))
        // The screens and the start-up work wait for their reads as they go; the rows they
        // asked for are no longer wanted. Writes, and reads asked for from now on, still run.
        m_state.database().dbQueue().abandonReads();
    if (m_queue)
        m_queue->stop();
    // Wiki runs and backfills end at their next page instead of holding up the quit.
    if (m_resynthesizer)
        m_resynthesizer->stop();
}

} // namespace quorlin::app
