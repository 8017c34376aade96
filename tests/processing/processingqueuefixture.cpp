/*
 * Stands in for the world around a ProcessingQueue so that its passes can be driven and observed
 * from a test. SetUp() opens a database in a folder of its own and starts the fake server, but
 * queue() builds the queue only when first asked, so hooks, m_startOnline and the model can be
 * arranged beforehand. The queue then calls back into the fixture through its options, partly on
 * its own thread, and a test reads those records after settle() or under the mutex that guards
 * them. ScriptedGenerator and ManualNetworkMonitor replace note generation and connectivity, while
 * the row helpers read back what the queue stored.
 */
#include "processingqueuefixture.h"

#include "../search/testmodels.h"
#include "storage/sourcerepository.h"
#include "storage/sqlconnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

namespace quorlin::processing::test {

using storage::SqlConnection;

GenerationResult ScriptedGenerator::generate(const storage::Source &source, const ProgressHandler &progress,
                                             const services::CancellationToken &) const
{
    // Runs before the lock is taken: the mutex is not recursive, so a hook that calls enqueue() or
    // calls() on this generator would otherwise deadlock. With an empty script, a result the hook
    // enqueues answers this same call.
    if (during)
        during(source, progress);
    std::lock_guard lock(m_mutex);
    m_calls.append(source.id);
    // The script outranks the failing ids. With one scripted result and failAlways({"a"}, e), the
    // first call for "a" takes the scripted result, the second gets e, and a call for "b" gets the
    // plain note.
    if (!m_script.empty()) {
        GenerationResult next = m_script.front();
        m_script.pop_front();
        return next;
    }
    if (m_failure && m_failing.contains(source.id))
        return fail(*m_failure);
    return plainNote();
}

// Results are handed out one per call in the order added, whichever source asks.
void ScriptedGenerator::enqueue(GenerationResult result)
{
    std::lock_guard lock(m_mutex);
    m_script.push_back(std::move(result));
}

// Replaces both the ids and the error of an earlier call, so one error is shared by all failing
// ids; an empty list ends the failures.
void ScriptedGenerator::failAlways(const QStringList &ids, const NoteGenerationError &error)
{
    std::lock_guard lock(m_mutex);
    m_failing = ids;
    m_failure = error;
}

// Returns a copy made under the lock, because the queue's thread may be appending. A retried
// source appears once per attempt.
QStringList ScriptedGenerator::calls() const
{
    std::lock_guard lock(m_mutex);
    return m_calls;
}

void ManualNetworkMonitor::start(Handler handler)
{
    m_handler = std::move(handler);
    // The current state is delivered before start() returns, so the handler must not be empty and
    // must be ready to run at once.
    m_handler(m_online);
}

void ManualNetworkMonitor::report(bool online)
{
    m_online = online;
    // Before start() there is no handler; the new state is kept and start() delivers it. A
    // repeated state is passed on again, not filtered out.
    if (m_handler)
        m_handler(online);
}

GeneratedNote plainNote(const QString &title)
{
    GeneratedNote note;
    note.title = title;
    note.summary = QStringLiteral("요약");
    note.markdown = QStringLiteral("# ") + title + QStringLiteral("\n\n본문");
    return note;
}

NoteGenerationError timedOut()
{
    return services::HttpError{services::HttpError::Kind::timedOut, QStringLiteral("idle")};
}

NoteGenerationError offline()
{
    return services::HttpError{services::HttpError::Kind::network, QStringLiteral("refused")};
}

NoteGenerationError aiStatus(int status, const QString &code)
{
    // An empty code becomes nullopt, so the failure carries no code at all rather than an empty
    // one.
    return services::AIFailure(status, code.isEmpty() ? std::nullopt : std::optional<QString>(code),
                               std::nullopt, std::nullopt, false);
}

void ProcessingQueueTest::SetUp()
{
    DataRootFixture::SetUp();
    // Events an earlier test's queue posted are delivered now, not into this test's spies.
    QCoreApplication::processEvents();
    // Both folders must exist before the database is opened and notes are written. A failed ASSERT
    // in SetUp() keeps the test body from running.
    ASSERT_TRUE(QDir().mkpath(locations().supportDirectory()));
    ASSERT_TRUE(QDir().mkpath(locations().notesDirectory()));
    auto opened = storage::AppDatabase::open(locations().databaseFile());
    ASSERT_TRUE(opened.ok());
    m_database = std::move(opened).value();
    ASSERT_TRUE(m_server.start());
    m_service = std::make_unique<search::EmbeddingService>(modelsPath());
}

void ProcessingQueueTest::TearDown()
{
    // The queue goes first: it works on the database and its callbacks write to members declared
    // after m_queue, which would be destroyed before it if this were left to the destructor.
    m_queue.reset();
    m_database.reset();
    DataRootFixture::TearDown();
}

ProcessingQueue &ProcessingQueueTest::queue()
{
    if (!m_queue) {
        ProcessingQueue::Options options;
        options.delayedCalls = &m_calls;
        // The queue owns the monitor; m_monitor only borrows the latest one so a test can call
        // report(), and must not be used once the queue is gone.
        options.makeNetworkMonitor = [this] {
            ++m_monitorsMade;
            auto monitor = std::make_unique<ManualNetworkMonitor>(m_startOnline);
            m_monitor = monitor.get();
            return monitor;
        };
        options.imageText = [this](const storage::Source &source,
                                   const services::CancellationToken &stop) -> std::optional<QString> {
            // Recorded before the answer is chosen, so requests answered with nullopt are listed
            // too.
            m_recognised.append(source.id);
            if (m_readImage)
                return m_readImage(source, stop);
            if (source.type != storage::SourceType::screenshot)
                return std::nullopt;
            return QStringLiteral("화면에서 읽은 글자");
        };
        // Written on the queue's thread, read once it has settled.
        options.vectorsReplaced = [this](const QString &id) { m_replacedVectors.append(id); };
        options.recordUsage = [this](services::UsageStats::Event event) {
            // m_recordUsage is looked up at each event, and calling an empty std::function would
            // throw.
            if (m_recordUsage)
                m_recordUsage(event);
        };
        options.storageBlocked = [this](std::optional<ProcessingQueue::StorageBlock> block) {
            // Shares its mutex with storageBlocks(), so a test may read the reports while the
            // queue is still running.
            std::lock_guard lock(m_reportsMutex);
            m_storageReports.append(block);
        };
        m_queue = std::make_unique<ProcessingQueue>(
            storage::SourceRepository(db(), locations()), *m_service, db(), std::move(options));
    }
    return *m_queue;
}

void ProcessingQueueTest::installModel()
{
    search::test::writeTokenizerFiles(modelsPath());
    search::test::writeTestModel(QDir(modelsPath()).filePath(QStringLiteral("bge-m3-seq512-fp16.pt")));
}

std::shared_ptr<NoteGenerator> ProcessingQueueTest::realGenerator()
{
    services::AIRoute route;
    route.endpoint = m_server.chatCompletionsUrl();
    route.authorize = services::AIRoute::ownKeyAuthorization(QStringLiteral("sk-test"));
    return std::make_shared<NoteGenerator>(route, locations());
}

quorlin::test::ScriptedReply ProcessingQueueTest::noteReply(const QString &title, const QString &markdown,
                                                           const QStringList &tags, const QString &summary)
{
    QJsonObject note{{QStringLiteral("markdown"), markdown},
                     {QStringLiteral("summary"), summary},
                     {QStringLiteral("tags"), QJsonArray::fromStringList(tags)}};
    // An empty title leaves the key out, giving an answer without a title: noteReply("", "x")
    // sends {"markdown":"x","summary":"요약","tags":[]} as the text of the completion.
    if (!title.isEmpty())
        note.insert(QStringLiteral("title"), title);
    const QString content = QString::fromUtf8(QJsonDocument(note).toJson(QJsonDocument::Compact));
    return quorlin::test::ScriptedReply::json(200, quorlin::test::FakeOpenAIServer::completion(content));
}

void ProcessingQueueTest::enqueueNote(const QString &title, const QString &markdown,
                                      const QStringList &tags, const QString &summary)
{
    m_server.enqueueChat(noteReply(title, markdown, tags, summary));
}

void ProcessingQueueTest::addSource(const QString &id, const QString &content, int minutes,
                                    const std::function<void(storage::Source &)> &change)
{
    storage::Source source;
    source.id = id;
    source.type = storage::SourceType::selectedText;
    source.content = content;
    // A fixed start keeps capture order independent of the clock: minutes = 90 gives 10:30 UTC,
    // and a negative value gives an earlier capture.
    source.capturedAt = QDateTime(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc()).addSecs(minutes * 60);
    source.createdAt = source.capturedAt;
    // Runs after the defaults, so it can override any of them; createdAt does not follow a
    // capturedAt changed here.
    if (change)
        change(source);
    ASSERT_TRUE(db().write([&](SqlConnection &connection) { source.save(connection); }).ok());
}

storage::Source ProcessingQueueTest::row(const QString &id)
{
    auto read = db().read([&](SqlConnection &connection) { return storage::SourceRepository::source(connection, id); });
    EXPECT_TRUE(read.ok() && read->has_value()) << id.toStdString();
    // The first star unwraps the read, the second the optional row. A missing row has already
    // failed the test through EXPECT, and the default source lets it run on.
    return read.ok() && read->has_value() ? **read : storage::Source();
}

qint64 ProcessingQueueTest::embeddingCount(const QString &id)
{
    return chunkIndexes(id).size();
}

// Sorted, so a test can compare with a literal list such as {0, 1, 2}; rows of another model or
// version are left out, here and in embeddingCount().
QList<qint64> ProcessingQueueTest::chunkIndexes(const QString &id)
{
    auto read = db().read([&](SqlConnection &connection) {
        QList<qint64> indexes;
        for (const QVariantMap &r : connection.queryAll(
                 QStringLiteral("SELECT chunk_index FROM embedding WHERE source_id = ? AND embedding_model = "
                                "'bge-m3' AND embedding_version = 'v3' ORDER BY chunk_index"),
                 {id}))
            indexes.append(r.value(QStringLiteral("chunk_index")).toLongLong());
        return indexes;
    });
    EXPECT_TRUE(read.ok());
    return read.ok() ? read.value() : QList<qint64>();
}

std::optional<QString> ProcessingQueueTest::keywordText(const QString &id)
{
    auto read = db().read([&](SqlConnection &connection) {
        const QVariant value =
            connection.queryValue(QStringLiteral("SELECT text FROM source_fts WHERE source_id = ?"), {id});
        return value.isNull() ? std::nullopt : std::optional<QString>(value.toString());
    });
    EXPECT_TRUE(read.ok());
    return read.ok() ? read.value() : std::nullopt;
}

qint64 ProcessingQueueTest::revisionCount(const QString &id)
{
    auto read = db().read([&](SqlConnection &connection) {
        return connection
            .queryValue(QStringLiteral("SELECT COUNT(*) FROM source_revision WHERE source_id = ?"), {id})
            .toLongLong();
    });
    EXPECT_TRUE(read.ok());
    // COUNT(*) gives 0 for a source without revisions, so -1 can only mean a failed read.
    return read.ok() ? read.value() : -1;
}

// A failed ASSERT leaves only this helper; the calling test continues, marked as failed.
void ProcessingQueueTest::execute(const QString &sql)
{
    ASSERT_TRUE(db().write([&](SqlConnection &connection) { connection.execute(sql); }).ok()) << sql.toStdString();
}

void ProcessingQueueTest::settle()
{
    queue().settled().waitForFinished();
}

void ProcessingQueueTest::reopenDatabase(std::chrono::milliseconds lockWait)
{
    // With the queue gone no callback can add a report, so the list is cleared without its mutex.
    // The database is then closed before its file is removed, since some platforms refuse to
    // delete an open file.
    m_queue.reset();
    m_storageReports.clear();
    m_database.reset();
    ASSERT_TRUE(QFile::remove(locations().databaseFile()));
    storage::SqlConnection::setLockWait(lockWait);
    auto opened = storage::AppDatabase::open(locations().databaseFile());
    // The lock wait is a process-wide setting, so it is restored straight after opening and before
    // the ASSERT, which could return early and leave it changed for later tests.
    storage::SqlConnection::setLockWait(storage::SqlConnection::defaultLockWait);
    ASSERT_TRUE(opened.ok());
    m_database = std::move(opened).value();
}

} // namespace quorlin::processing::test
