#include "app/appstate.h"

#include "app/answertask.h"
#include "app/attachmentimport.h"
#include "capture/fileimporter.h"
#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "platform/log.h"
#include "platform/threading.h"
#include "platform/workpool.h"
#include "platform/workwaits.h"
#include "search/embeddingservice.h"
#include "services/accountdeletion.h"
#include "services/authcontroller.h"
#include "services/backendconfig.h"
#include "services/planusageloader.h"
#include "storage/appdatabase.h"
#include "wiki/wikiresynthesizer.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace quorlin::app {

namespace {

// Stores value and announces it through emitChanged unless it equals the stored one.
template <typename T, typename Emit>
void assignAnnouncing(T &field, const T &value, Emit emitChanged)
{
    Q_ASSERT(isGuiThread());
    if (field == value)
        return;
    field = value;
    emitChanged();
}

// The keys whose entries differ between two maps (or sets), each once, in key order.
template <typename Map>
QStringList changedKeys(const Map &before, const Map &after)
{
    QStringList keys;
    for (auto it = before.constBegin(); it != before.constEnd(); ++it)
        if (!after.contains(it.key()) || after.value(it.key()) != it.value())
            keys.append(it.key());
    for (auto it = after.constBegin(); it != after.constEnd(); ++it)
        if (!before.contains(it.key()))
            keys.append(it.key());
    keys.sort();
    return keys;
}

QStringList changedIds(const QSet<QString> &before, const QSet<QString> &after)
{
    QStringList ids = QList<QString>(((before - after) + (after - before)).values());
    ids.sort();
    return ids;
}

} // namespace

AppState::AppState(std::unique_ptr<storage::AppDatabase> database,
                   const storage::DataLocations &locations,
                   std::unique_ptr<search::EmbeddingService> embeddingService,
                   std::unique_ptr<services::AuthController> auth, UsageRecorder recordUsage,
                   QObject *parent)
    : QObject(parent), m_database(std::move(database)), m_locations(locations),
      m_sourceRepository(m_database->dbQueue(), locations),
      m_embeddingRepository(m_database->dbQueue()),
      m_embeddingService(std::move(embeddingService)),
      m_conversationRepository(m_database->dbQueue()), m_messageRepository(m_database->dbQueue()),
      m_wikiRepository(m_database->dbQueue(), locations), m_auth(std::move(auth)),
      m_importFile(fileImporterAttachments(m_sourceRepository, recordUsage)),
      m_recordUsage(std::move(recordUsage))
{
    Q_ASSERT(isGuiThread());
    // Beside the controller whose session they use; both only observe it.
    const services::BackendConfig backend = services::BackendConfig::current();
    m_planUsage = std::make_unique<services::PlanUsageLoader>(backend, m_auth.get());
    m_accountDeletion = std::make_unique<services::AccountDeletion>(backend, m_auth.get());
    // One answer at a time per conversation; a few conversations may answer at once.
    m_answerPool.setMaxThreadCount(8);
    m_memoSaves = std::make_unique<MemoSaves>(m_sourceRepository, &m_wikiRepository,
                                              MemoSaves::draftFileIn(locations.supportDirectory()));
    // A page's text stored after the page went (or kept by an earlier run): what its page would
    // have started after its own save, the queue's round for a new memo, search for a wiki page.
    connect(m_memoSaves.get(), &MemoSaves::draftStored, this,
            [this](MemoSaves::Kind kind, const QString &id, const QString &) {
                if (kind == MemoSaves::Kind::newMemo && m_processingQueue)
                    capture::wakeQueueOf(m_processingQueue.get())();
                if (kind == MemoSaves::Kind::wikiPage && m_wikiResynthesizer)
                    platform::workPool().start([engine = m_wikiResynthesizer, id] { engine->reindexWiki(id); });
            });
}

AppState::~AppState()
{
    // The typed texts are stored, or kept for the next start, while the database is open; so are
    // the writes of the pages left meanwhile, which no page waited for.
    m_memoSaves->finishAtQuit();
    platform::SerialStore::waitForDetached();
    m_storage->close(platform::SerialStore::Close::cancel);
    // The workers never wait for this thread, so waiting for them here cannot deadlock; their
    // queued calls to this object are dropped with it.
    for (const GenerationTask &task : std::as_const(m_generationTasks))
        task.token.cancel();
    for (GenerationTask &task : m_generationTasks)
        platform::waitForFuture(task.future);
    // Also the tail of an answer whose task has already been handed back.
    platform::waitForPool(m_answerPool);
    // A file chosen just before the quit is stored, copy and row, before the database closes;
    // a copy that would keep the quit waiting is stopped, keeps nothing, and is told at the
    // next start.
    using namespace std::chrono_literals;
    if (const QStringList stopped = capture::FileImporter::finishImports(1200ms, 300ms); !stopped.isEmpty())
        logWarning(QStringLiteral("Quitting stopped %1 import(s); told at the next start").arg(stopped.size()));
    // Stops the database's own background work (its page check) before the file closes.
    m_database->close();
    // Detached work (attachment imports, promotions, re-synthesis, routing) holds repositories
    // over this database and may wake the queue: let it end while both still exist. Once closed,
    // the database fails such calls at once, and none of that work waits for this thread.
    platform::waitForPool(platform::workPool());
}

const std::shared_ptr<processing::ProcessingQueue> &AppState::processingQueue() const
{
    return m_processingQueue;
}

void AppState::setProcessingQueue(std::shared_ptr<processing::ProcessingQueue> queue)
{
    Q_ASSERT(isGuiThread());
    m_processingQueue = std::move(queue);
    Q_EMIT processingQueueChanged(m_processingQueue);
}

const std::shared_ptr<chat::ChatEngineProtocol> &AppState::chatEngine() const
{
    return m_chatEngine;
}

void AppState::setChatEngine(std::shared_ptr<chat::ChatEngineProtocol> engine)
{
    Q_ASSERT(isGuiThread());
    m_chatEngine = std::move(engine);
    Q_EMIT chatEngineChanged(m_chatEngine);
}

const std::shared_ptr<search::VectorSearchEngine> &AppState::searchEngine() const
{
    return m_searchEngine;
}

void AppState::setSearchEngine(std::shared_ptr<search::VectorSearchEngine> engine)
{
    Q_ASSERT(isGuiThread());
    m_searchEngine = std::move(engine);
    Q_EMIT searchEngineChanged(m_searchEngine);
}

const std::shared_ptr<wiki::WikiResynthesizer> &AppState::wikiResynthesizer() const
{
    return m_wikiResynthesizer;
}

void AppState::setWikiResynthesizer(std::shared_ptr<wiki::WikiResynthesizer> resynthesizer)
{
    Q_ASSERT(isGuiThread());
    m_wikiResynthesizer = std::move(resynthesizer);
    Q_EMIT wikiResynthesizerChanged(m_wikiResynthesizer);
}

const QSet<QString> &AppState::pendingConversations() const
{
    return m_pendingConversations;
}

void AppState::setPendingConversations(const QSet<QString> &ids)
{
    Q_ASSERT(isGuiThread());
    const QStringList changed = changedIds(m_pendingConversations, ids);
    m_pendingConversations = ids;
    for (const QString &id : changed)
        Q_EMIT pendingConversationsChanged(id);
}

const ModelStatus &AppState::modelStatus() const
{
    return m_modelStatus;
}

void AppState::setModelStatus(const ModelStatus &status)
{
    assignAnnouncing(m_modelStatus, status, [this] { Q_EMIT modelStatusChanged(m_modelStatus); });
}

const std::optional<QString> &AppState::processingPause() const
{
    return m_processingPause;
}

void AppState::setProcessingPause(const std::optional<QString> &reason)
{
    assignAnnouncing(m_processingPause, reason, [this] { Q_EMIT processingPauseChanged(m_processingPause); });
}

const std::optional<QString> &AppState::modelFailureReason() const
{
    return m_modelFailureReason;
}

void AppState::setModelFailureReason(const std::optional<QString> &reason)
{
    assignAnnouncing(m_modelFailureReason, reason, [this] { Q_EMIT modelFailureReasonChanged(m_modelFailureReason); });
}

const QMap<QString, QString> &AppState::streamingText() const
{
    return m_streamingText;
}

void AppState::setStreamingText(const QMap<QString, QString> &texts)
{
    Q_ASSERT(isGuiThread());
    const QMap<QString, QString> before = std::exchange(m_streamingText, texts);
    for (const QString &id : changedKeys(before, texts)) {
        const QString was = before.value(id);
        const QString now = texts.value(id);
        if (before.contains(id) && texts.contains(id) && now.size() > was.size() && now.startsWith(was))
            Q_EMIT answerTextAppended(id, now.mid(was.size()));
        else
            Q_EMIT answerTextReplaced(id, now);
    }
}

const QMap<QString, GenerationTask> &AppState::generationTasks() const
{
    return m_generationTasks;
}

void AppState::setGenerationTasks(const QMap<QString, GenerationTask> &tasks)
{
    Q_ASSERT(isGuiThread());
    const QMap<QString, GenerationTask> before = std::exchange(m_generationTasks, tasks);
    for (const QString &id : changedKeys(before, tasks))
        Q_EMIT generationTasksChanged(id);
}

bool AppState::isOnboardingPresented() const
{
    return m_isOnboardingPresented;
}

void AppState::setOnboardingPresented(bool presented)
{
    assignAnnouncing(m_isOnboardingPresented, presented, [this] { Q_EMIT onboardingPresentedChanged(m_isOnboardingPresented); });
}

const QMap<QString, ChatFailure> &AppState::chatFailures() const
{
    return m_chatFailures;
}

void AppState::setChatFailures(const QMap<QString, ChatFailure> &failures)
{
    Q_ASSERT(isGuiThread());
    QStringList ids = m_chatFailures.keys() + failures.keys();
    ids.removeDuplicates();
    ids.sort();
    m_chatFailures = failures;
    for (const QString &id : std::as_const(ids))
        Q_EMIT chatFailuresChanged(id);
}

void AppState::setAttachmentImport(AttachmentImport importFile)
{
    Q_ASSERT(isGuiThread());
    m_importFile = std::move(importFile);
}

void AppState::setUsageRecorder(UsageRecorder recordUsage)
{
    Q_ASSERT(isGuiThread());
    m_recordUsage = std::move(recordUsage);
}

void AppState::startAnswer(const QString &question, const QString &conversationId,
                           const QList<QUrl> &attachmentURLs,
                           const std::optional<QString> &userMessageId)
{
    beginAnswer(question, conversationId, {}, attachmentURLs, userMessageId);
}

void AppState::retryAnswer(const QString &conversationId, const QString &query)
{
    const ChatFailure failure = m_chatFailures.value(conversationId);
    beginAnswer(query, conversationId, failure.attachments, failure.attachmentURLs,
                failure.userMessageId);
}

void AppState::stopAnswer(const QString &conversationId)
{
    Q_ASSERT(isGuiThread());
    if (const auto task = m_generationTasks.constFind(conversationId); task != m_generationTasks.constEnd())
        task->token.cancel();
}

void AppState::beginAnswer(const QString &question, const QString &conversationId,
                           const QList<chat::ChatAttachment> &attachments,
                           const QList<QUrl> &attachmentURLs,
                           const std::optional<QString> &userMessageId)
{
    Q_ASSERT(isGuiThread());
    // A second task for one conversation would interleave its text with the first and leave one
    // of them without a handle to stop it.
    if (m_generationTasks.contains(conversationId) || m_pendingConversations.contains(conversationId)) {
        logInfo(QStringLiteral("Answer already running for conversation %1; new request ignored")
                    .arg(conversationId));
        return;
    }
    m_chatFailures.remove(conversationId);
    Q_EMIT chatFailuresChanged(conversationId);
    m_pendingConversations.insert(conversationId);
    Q_EMIT pendingConversationsChanged(conversationId);
    m_streamingText.insert(conversationId, QString());
    Q_EMIT answerTextReplaced(conversationId, QString());

    GenerationTask task;
    task.id = ++m_lastTaskId;
    AnswerTask::Input input;
    input.id = task.id;
    input.question = question;
    input.conversationId = conversationId;
    input.attachments = attachments;
    input.attachmentURLs = attachmentURLs;
    input.userMessageId = userMessageId;
    input.engine = m_chatEngine;
    input.processingQueue = m_processingQueue;
    input.importFile = m_importFile;
    input.recordUsage = m_recordUsage;
    input.dbQueue = &m_database->dbQueue();
    input.dataRoot = m_locations.dataRoot();
    input.token = task.token;
    // Queued calls run in the order they were made and are dropped with this object; the
    // destructor waits for the worker, so the pointer never outlives the state.
    AnswerTask::ToState toState = [self = this](std::function<void(AppState &)> step) {
        QMetaObject::invokeMethod(self, [self, step = std::move(step)] { step(*self); },
                                  Qt::QueuedConnection);
    };
    task.future = QtConcurrent::run(&m_answerPool,
                                    [answer = std::make_shared<AnswerTask>(std::move(input),
                                                                           std::move(toState))] {
                                        answer->run();
                                    });
    m_generationTasks.insert(conversationId, task);
    Q_EMIT generationTasksChanged(conversationId);
}

bool AppState::ownsAnswer(const QString &conversationId, quint64 taskId) const
{
    const auto task = m_generationTasks.constFind(conversationId);
    return task != m_generationTasks.constEnd() && task->id == taskId;
}

void AppState::appendAnswerText(const QString &conversationId, quint64 taskId, const QString &text)
{
    if (!ownsAnswer(conversationId, taskId))
        return;
    m_streamingText[conversationId] += text;
    Q_EMIT answerTextAppended(conversationId, text);
}

void AppState::recordChatFailure(const QString &conversationId, quint64 taskId,
                                 const ChatFailure &failure)
{
    if (!ownsAnswer(conversationId, taskId))
        return;
    m_chatFailures.insert(conversationId, failure);
    Q_EMIT chatFailuresChanged(conversationId);
    finishAnswer(conversationId, taskId);
}

void AppState::finishAnswer(const QString &conversationId, quint64 taskId)
{
    if (!ownsAnswer(conversationId, taskId))
        return;
    m_pendingConversations.remove(conversationId);
    Q_EMIT pendingConversationsChanged(conversationId);
    m_streamingText.remove(conversationId);
    Q_EMIT answerTextReplaced(conversationId, QString());
    m_generationTasks.remove(conversationId);
    Q_EMIT generationTasksChanged(conversationId);
    platform::EventBus::instance().post(events::chatResponseCompleted,
                                        {{events::keys::conversationId, conversationId}});
}

} // namespace quorlin::app
