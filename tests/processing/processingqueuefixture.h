#pragma once

#include "platform/networkmonitor.h"
#include "processing/markdowngenerator.h"
#include "processing/notegenerator.h"
#include "processing/processingqueue.h"
#include "search/embeddingservice.h"
#include "storage/appdatabase.h"
#include "storage/source.h"
#include "support/datarootfixture.h"
#include "support/fakeopenaiserver.h"
#include "support/manualdelayedcalls.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace quorlin::processing::test {

using GenerationResult = Result<GeneratedNote, NoteGenerationError>;

// A note generator that answers from a script, in order, and then with a plain note; records
// the id of every source it was asked for.
class ScriptedGenerator : public MarkdownGenerator {
public:
    GenerationResult generate(const storage::Source &source, const ProgressHandler &progress = {},
                              const services::CancellationToken &token = {}) const override;

    void enqueue(GenerationResult result);
    // Every call for these ids fails with this error (after the script is used up).
    void failAlways(const QStringList &ids, const NoteGenerationError &error);
    QStringList calls() const;
    // Runs inside every call, on the queue's thread, before it answers.
    std::function<void(const storage::Source &, const ProgressHandler &)> during;

private:
    mutable std::mutex m_mutex;
    mutable std::deque<GenerationResult> m_script;
    QStringList m_failing;
    std::optional<NoteGenerationError> m_failure;
    mutable QStringList m_calls;
};

// A network monitor the test switches by hand.
class ManualNetworkMonitor : public platform::NetworkMonitor {
public:
    explicit ManualNetworkMonitor(bool online) : m_online(online) {}
    void start(Handler handler) override;
    void report(bool online);

private:
    bool m_online;
    Handler m_handler;
};

GeneratedNote plainNote(const QString &title = QStringLiteral("정리된 메모"));
NoteGenerationError timedOut();
NoteGenerationError offline();
NoteGenerationError aiStatus(int status, const QString &code = QString());

// A fresh database, notes folder, fake AI server and (optionally installed) tiny embedding
// model; the queue runs on a manual clock and a hand-switched network monitor.
class ProcessingQueueTest : public quorlin::test::DataRootFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // The queue, made on first use.
    ProcessingQueue &queue();
    // Writes the tiny embedding model and its tokenizer into the model folder.
    void installModel();
    // The real note generator over the fake server.
    std::shared_ptr<NoteGenerator> realGenerator();
    // An answer to a note request with this note.
    static quorlin::test::ScriptedReply noteReply(const QString &title, const QString &markdown,
                                                  const QStringList &tags = {},
                                                  const QString &summary = QStringLiteral("요약"));
    // Answers the next note request with this note.
    void enqueueNote(const QString &title, const QString &markdown, const QStringList &tags = {},
                     const QString &summary = QStringLiteral("요약"));

    // A pending source captured minutes after a fixed time; change adjusts it before it is saved.
    void addSource(const QString &id, const QString &content, int minutes = 0,
                   const std::function<void(storage::Source &)> &change = {});
    storage::Source row(const QString &id);
    qint64 embeddingCount(const QString &id);
    QList<qint64> chunkIndexes(const QString &id);
    std::optional<QString> keywordText(const QString &id);
    qint64 revisionCount(const QString &id);
    void execute(const QString &sql);

    // Waits for the queue to be idle (no pass, no backfill).
    void settle();
    // Drops the queue, its reports and the database for a fresh database file whose connection
    // waits at most lockWait for another program's lock; the next queue() makes a queue over it.
    void reopenDatabase(std::chrono::milliseconds lockWait);

    storage::DatabaseQueue &db() { return m_database->dbQueue(); }

    quorlin::test::FakeOpenAIServer m_server;
    quorlin::test::ManualDelayedCalls m_calls;
    std::unique_ptr<storage::AppDatabase> m_database;
    std::unique_ptr<search::EmbeddingService> m_service;
    std::unique_ptr<ProcessingQueue> m_queue;
    ManualNetworkMonitor *m_monitor = nullptr; // owned by the queue once started
    int m_monitorsMade = 0;
    bool m_startOnline = true;
    QStringList m_replacedVectors;
    QStringList m_recognised; // ids the image text was asked for
    // Reads the image text in place of the fixed answer when set (on the queue's thread).
    ProcessingQueue::ImageText m_readImage;
    // Where the queue counts usage; set before the queue runs (read on its thread).
    services::UsageRecorder m_recordUsage;
    // What the queue said of its own writes (Options::storageBlocked), in order: whether it
    // stopped, and why.
    QList<bool> storageReports()
    {
        QList<bool> stopped;
        for (const auto &block : storageBlocks())
            stopped.append(block.has_value());
        return stopped;
    }
    QList<std::optional<ProcessingQueue::StorageBlock>> storageBlocks()
    {
        std::lock_guard lock(m_reportsMutex);
        return m_storageReports;
    }
    std::mutex m_reportsMutex;
    QList<std::optional<ProcessingQueue::StorageBlock>> m_storageReports;
};

} // namespace quorlin::processing::test
