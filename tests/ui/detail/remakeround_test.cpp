// One remake of a written memo's note through the real processing queue and note generator,
// answered by the fake AI server: the page's timer starts it, the queue writes the note, the
// page shows it.
#include "app/memosaves.h"
#include "app/unsavededits.h"
#include "processing/notegenerator.h"
#include "processing/processingqueue.h"
#include "search/embeddingservice.h"
#include "storage/appdatabase.h"
#include "storage/sourcerepository.h"
#include "storage/sqlconnection.h"
#include "support/datarootfixture.h"
#include "support/eventpolls.h"
#include "support/fakeopenaiserver.h"
#include "support/manualdelayedcalls.h"
#include "ui/detail/sourcedetailmodel.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace std::chrono_literals;

namespace quorlin::ui::detail::test {
namespace {

class RemakeRoundTest : public quorlin::test::DataRootFixture {
protected:
    void SetUp() override
    {
        DataRootFixture::SetUp();
        ASSERT_TRUE(QDir().mkpath(locations().supportDirectory()));
        ASSERT_TRUE(QDir().mkpath(locations().notesDirectory()));
        auto opened = storage::AppDatabase::open(locations().databaseFile());
        ASSERT_TRUE(opened.ok());
        m_database = std::move(opened).value();
        ASSERT_TRUE(m_server.start());
        m_embeddings = std::make_unique<search::EmbeddingService>(modelsPath());
        processing::ProcessingQueue::Options options;
        options.delayedCalls = &m_queueClock;
        m_queue = std::make_shared<processing::ProcessingQueue>(
            storage::SourceRepository(m_database->dbQueue(), locations()), *m_embeddings, m_database->dbQueue(),
            std::move(options));
        services::AIRoute route;
        route.endpoint = m_server.chatCompletionsUrl();
        route.authorize = services::AIRoute::ownKeyAuthorization(QStringLiteral("sk-test"));
        m_queue->setMarkdownGenerator(std::make_shared<processing::NoteGenerator>(route, locations())).waitForFinished();
    }
    void TearDown() override
    {
        m_queue->stop();
        m_queue.reset();
        m_database.reset();
        DataRootFixture::TearDown();
    }

    quorlin::test::FakeOpenAIServer m_server;
    quorlin::test::ManualDelayedCalls m_queueClock;
    quorlin::test::ManualDelayedCalls m_pageClock;
    std::unique_ptr<storage::AppDatabase> m_database;
    std::unique_ptr<search::EmbeddingService> m_embeddings;
    std::shared_ptr<processing::ProcessingQueue> m_queue;
    app::UnsavedEdits m_edits;
};

TEST_F(RemakeRoundTest, ThePageTimerRemakesTheNoteThroughTheQueue)
{
    const storage::SourceRepository repository(m_database->dbQueue(), locations());
    storage::Source memo;
    memo.id = QStringLiteral("7B0E1D2C-0000-4000-8000-0000000000AA");
    memo.type = storage::SourceType::note;
    memo.content = QStringLiteral("장보기");
    memo.capturedAt = QDateTime::currentDateTime();
    memo.createdAt = memo.capturedAt;
    memo.markdownStatus = storage::MarkdownStatus::completed;
    memo.processingStatus = storage::ProcessingStatus::completed;
    ASSERT_TRUE(m_database->dbQueue().write([&](storage::SqlConnection &db) { memo.save(db); }).ok());

    const QJsonObject note{{QStringLiteral("title"), QStringLiteral("장보기 목록")},
                           {QStringLiteral("markdown"), QStringLiteral("# 장보기 목록\n\n- 우유\n- 달걀")},
                           {QStringLiteral("summary"), QStringLiteral("우유와 달걀")},
                           {QStringLiteral("tags"), QJsonArray()}};
    m_server.enqueueChat(quorlin::test::ScriptedReply::json(
        200, quorlin::test::FakeOpenAIServer::completion(
                 QString::fromUtf8(QJsonDocument(note).toJson(QJsonDocument::Compact)))));

    app::MemoSaves saves(repository, app::MemoSaves::draftFileIn(locations().supportDirectory()), &m_pageClock);
    SourceDetailModel::Setup setup;
    setup.repository = &repository;
    setup.unsavedEdits = &m_edits;
    setup.memoSaves = &saves;
    setup.queue = [this] { return SourceDetailModel::queueCalls(m_queue); };
    setup.delayedCalls = &m_pageClock;
    SourceDetailModel model(memo, setup);
    const auto settled = [&] { return !model.isWorking(); };
    model.appear();
    ASSERT_TRUE(quorlin::test::processEventsUntil(settled));
    model.setNoteDraft(QStringLiteral("장보기\n- 우유\n- 달걀"));
    m_pageClock.advance(600ms);
    ASSERT_TRUE(quorlin::test::processEventsUntil(settled));
    m_pageClock.advance(30s);
    ASSERT_TRUE(model.isRefreshingNote());
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return !model.isRefreshingNote() && settled(); }));

    EXPECT_EQ(model.markdownText(), QStringLiteral("# 장보기 목록\n\n- 우유\n- 달걀"));
    EXPECT_FALSE(model.noteManuallyEdited());
    EXPECT_EQ(model.noteStatus(), storage::MarkdownStatus::completed);
    EXPECT_EQ(model.historyEntries().constFirst().label, QStringLiteral("자동 생성"));
    EXPECT_EQ(m_server.chatRequests().size(), 1);
    model.leave();
}

} // namespace
} // namespace quorlin::ui::detail::test
