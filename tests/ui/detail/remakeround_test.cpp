// Remakes of a written memo's note through the real processing queue and note generator,
// answered by the fake AI server: the page's timer starts one, the queue writes the note, the
// page shows it; and a text saved after the remake was asked is the one the note is made from,
// however the page goes and whether or not the queue was busy.
#include "app/memosaves.h"
#include "app/unsavededits.h"
#include "processing/notegenerator.h"
#include "processing/processingqueue.h"
#include "search/embeddingservice.h"
#include "storage/appdatabase.h"
#include "storage/sourcerepository.h"
#include "storage/sqlconnection.h"
#include "support/casenames.h"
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

#include <atomic>

using namespace std::chrono_literals;

namespace quorlin::ui::detail::test {
namespace {

const QString memoId = QStringLiteral("7B0E1D2C-0000-4000-8000-0000000000AA");
const QString otherMemoId = QStringLiteral("7B0E1D2C-0000-4000-8000-0000000000BB");

// The memo text a note request sends: what follows "[Content]" in its last user message.
QString askedText(const quorlin::test::ReceivedRequest &request)
{
    const QJsonArray messages = QJsonDocument::fromJson(request.body).object().value(QStringLiteral("messages")).toArray();
    for (qsizetype i = messages.size() - 1; i >= 0; --i) {
        const QJsonObject message = messages.at(i).toObject();
        if (message.value(QStringLiteral("role")).toString() != QStringLiteral("user"))
            continue;
        const QString text = message.value(QStringLiteral("content")).toString();
        const QString marker = QStringLiteral("[Content]\n");
        const qsizetype at = text.indexOf(marker);
        return at < 0 ? QString() : text.mid(at + marker.size());
    }
    return QString();
}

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
        m_repository = std::make_unique<storage::SourceRepository>(m_database->dbQueue(), locations());
        ASSERT_TRUE(m_server.start());
        m_embeddings = std::make_unique<search::EmbeddingService>(modelsPath());
        startQueue();
    }
    void TearDown() override
    {
        m_server.releaseStalls();
        m_queue->stop();
        m_queue.reset();
        m_database.reset();
        DataRootFixture::TearDown();
    }

    // A queue over the database, as a start of the program makes it.
    void startQueue()
    {
        processing::ProcessingQueue::Options options;
        options.delayedCalls = &m_queueClock;
        m_queue = std::make_shared<processing::ProcessingQueue>(*m_repository, *m_embeddings, m_database->dbQueue(),
                                                                std::move(options));
        m_queue->recoverInterruptedSources().waitForFinished();
        services::AIRoute route;
        route.endpoint = m_server.chatCompletionsUrl();
        route.authorize = services::AIRoute::ownKeyAuthorization(QStringLiteral("sk-test"));
        m_queue->setMarkdownGenerator(std::make_shared<processing::NoteGenerator>(route, locations()));
    }

    void addMemo(const QString &id, const QString &content, storage::ProcessingStatus status)
    {
        storage::Source memo;
        memo.id = id;
        memo.type = storage::SourceType::note;
        memo.content = content;
        memo.capturedAt = QDateTime::currentDateTime();
        memo.createdAt = memo.capturedAt;
        memo.processingStatus = status;
        memo.markdownStatus = status == storage::ProcessingStatus::completed ? storage::MarkdownStatus::completed
                                                                              : storage::MarkdownStatus::pending;
        ASSERT_TRUE(m_database->dbQueue().write([&](storage::SqlConnection &db) { memo.save(db); }).ok());
    }
    storage::Source row(const QString &id)
    {
        auto read = m_database->dbQueue().read(
            [&](storage::SqlConnection &db) { return storage::SourceRepository::source(db, id); });
        EXPECT_TRUE(read.ok() && read.value());
        return read.ok() && read.value() ? *read.value() : storage::Source();
    }

    SourceDetailModel::Setup setup(app::MemoSaves &saves)
    {
        SourceDetailModel::Setup made;
        made.repository = m_repository.get();
        made.unsavedEdits = &m_edits;
        made.memoSaves = &saves;
        made.queue = [this] { return SourceDetailModel::queueCalls(m_queue); };
        made.delayedCalls = &m_pageClock;
        return made;
    }

    quorlin::test::FakeOpenAIServer m_server;
    quorlin::test::ManualDelayedCalls m_queueClock;
    quorlin::test::ManualDelayedCalls m_pageClock;
    std::unique_ptr<storage::AppDatabase> m_database;
    std::unique_ptr<storage::SourceRepository> m_repository;
    std::unique_ptr<search::EmbeddingService> m_embeddings;
    std::shared_ptr<processing::ProcessingQueue> m_queue;
    app::UnsavedEdits m_edits;
};

TEST_F(RemakeRoundTest, ThePageTimerRemakesTheNoteThroughTheQueue)
{
    storage::Source memo;
    addMemo(memoId, QStringLiteral("장보기"), storage::ProcessingStatus::completed);
    memo = row(memoId);

    const QJsonObject note{{QStringLiteral("title"), QStringLiteral("장보기 목록")},
                           {QStringLiteral("markdown"), QStringLiteral("# 장보기 목록\n\n- 우유\n- 달걀")},
                           {QStringLiteral("summary"), QStringLiteral("우유와 달걀")},
                           {QStringLiteral("tags"), QJsonArray()}};
    m_server.enqueueChat(quorlin::test::ScriptedReply::json(
        200, quorlin::test::FakeOpenAIServer::completion(
                 QString::fromUtf8(QJsonDocument(note).toJson(QJsonDocument::Compact)))));

    app::MemoSaves saves(*m_repository, app::MemoSaves::draftFileIn(locations().supportDirectory()), &m_pageClock);
    SourceDetailModel model(memo, setup(saves));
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

// ---- A text saved after the remake was asked ------------------------------------------------

// How the page goes once v2 is stored: it stays shown; it is left alive behind another tab; it is
// destroyed (another memo opened in its tab, or the tab closed); or the program quits once the
// queue has started the remake and before the AI answers.
enum class PageGoes { stays, leaves, tabClosed, quitAfterTheQueuesWrite };

struct LateTextCase {
    const char *name;
    bool queueBusy; // another memo's note is being made when the remake is asked
    PageGoes page;
    friend void PrintTo(const LateTextCase &c, std::ostream *out) { *out << c.name; }
};

// Every note quotes the text it was asked about, so the note file shows which text it was made
// from; a request waits for the test while m_holdRequests is set.
class QuotedNotesTest : public RemakeRoundTest {
protected:
    void SetUp() override
    {
        RemakeRoundTest::SetUp();
        m_server.setResponder(quorlin::test::FakeOpenAIServer::chatPath, [this](const quorlin::test::ReceivedRequest &request) {
            const QJsonObject note{{QStringLiteral("title"), QStringLiteral("메모")},
                                   {QStringLiteral("markdown"), QStringLiteral("# 메모\n\n") + askedText(request)},
                                   {QStringLiteral("summary"), QStringLiteral("요약")},
                                   {QStringLiteral("tags"), QJsonArray()}};
            auto reply = quorlin::test::ScriptedReply::json(
                200, quorlin::test::FakeOpenAIServer::completion(
                         QString::fromUtf8(QJsonDocument(note).toJson(QJsonDocument::Compact))));
            reply.stallBeforeAnswer = m_holdRequests;
            return reply;
        });
    }
    bool requestsReach(qsizetype count)
    {
        return quorlin::test::processEventsUntil([&] { return m_server.chatRequests().size() >= count; });
    }
    // The queue has done what it was asked before now.
    void settleQueue() { m_queue->settled().waitForFinished(); }

    std::atomic<bool> m_holdRequests = true;
};

class LateTextTest : public QuotedNotesTest, public ::testing::WithParamInterface<LateTextCase> {};

TEST_P(LateTextTest, TheNoteFollowsTheTextStoredLast)
{
    const LateTextCase &c = GetParam();
    const QString v0 = QStringLiteral("장보기");
    const QString v1 = v0 + QStringLiteral(" 첫째 v1");
    const QString v2 = v1 + QStringLiteral(" 둘째 v2");
    addMemo(memoId, v0, storage::ProcessingStatus::completed);
    auto saves = std::make_unique<app::MemoSaves>(*m_repository, app::MemoSaves::draftFileIn(locations().supportDirectory()),
                                                  &m_pageClock);
    auto model = std::make_unique<SourceDetailModel>(row(memoId), setup(*saves));
    const auto settled = [&] { return !model->isWorking() && !saves->isWorking(); };
    model->appear();
    ASSERT_TRUE(quorlin::test::processEventsUntil(settled));
    qsizetype requests = 0;
    if (c.queueBusy) {
        addMemo(otherMemoId, QStringLiteral("다른 메모"), storage::ProcessingStatus::pending);
        (void)m_queue->kick();
        ASSERT_TRUE(requestsReach(++requests));
    }

    // The remake is asked with v1 stored; v2 is stored before the queue has made the note.
    model->setNoteDraft(v1);
    m_pageClock.advance(600ms);
    ASSERT_TRUE(quorlin::test::processEventsUntil(settled));
    m_pageClock.advance(30s);
    ASSERT_TRUE(model->isRefreshingNote());
    ASSERT_TRUE(quorlin::test::processEventsUntil(settled)); // the queue was asked
    if (!c.queueBusy) {
        ASSERT_TRUE(requestsReach(++requests)); // the remake's request is under way
    }
    model->setNoteDraft(v2);
    m_pageClock.advance(600ms);
    ASSERT_TRUE(quorlin::test::processEventsUntil(settled));
    ASSERT_EQ(row(memoId).content, v2);
    const qsizetype askedBeforeV2 = m_server.chatRequests().size();

    switch (c.page) {
    case PageGoes::stays:
    case PageGoes::leaves:
    case PageGoes::tabClosed:
        if (c.page == PageGoes::leaves)
            model->leave();
        else if (c.page == PageGoes::tabClosed)
            model.reset();
        m_holdRequests = false;
        m_server.releaseWaiting();
        if (model) {
            ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return !model->isRefreshingNote() && settled(); }));
            // A page still shown remakes the note again once the text saved meanwhile has waited.
            m_pageClock.advance(30s);
            ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return !model->isRefreshingNote() && settled(); }));
        }
        settleQueue();
        break;
    case PageGoes::quitAfterTheQueuesWrite:
        if (c.queueBusy) {
            m_server.releaseWaiting(); // the other memo is answered; the remake's request holds
            ASSERT_TRUE(requestsReach(++requests));
        }
        ASSERT_TRUE(quorlin::test::processEventsUntil(
            [&] { return row(memoId).markdownStatus == storage::MarkdownStatus::processing; }));
        m_queue->stop();
        model.reset();
        saves.reset();
        // The next start.
        m_holdRequests = false;
        m_server.releaseWaiting();
        startQueue();
        settleQueue();
        break;
    }

    const storage::Source stored = row(memoId);
    EXPECT_EQ(stored.content, v2);
    EXPECT_EQ(stored.markdownStatus, storage::MarkdownStatus::completed);
    EXPECT_EQ(stored.loadMarkdown(locations()), QStringLiteral("# 메모\n\n") + v2);
    // Every note of the memo asked for once v2 was stored is made from it.
    const QList<quorlin::test::ReceivedRequest> asked = m_server.chatRequests();
    QStringList askedSince;
    for (qsizetype i = askedBeforeV2; i < asked.size(); ++i) {
        if (askedText(asked.at(i)).startsWith(v0))
            askedSince.append(askedText(asked.at(i)));
    }
    ASSERT_FALSE(askedSince.isEmpty());
    EXPECT_EQ(askedSince, QStringList(askedSince.size(), v2));

    model.reset();
    if (!saves)
        saves = std::make_unique<app::MemoSaves>(*m_repository, app::MemoSaves::draftFileIn(locations().supportDirectory()),
                                                 &m_pageClock);
    SourceDetailModel reopened(stored, setup(*saves));
    reopened.appear();
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return !reopened.isWorking(); }));
    EXPECT_EQ(reopened.noteDraft(), v2);
    EXPECT_EQ(reopened.displayContent(), v2);
    EXPECT_EQ(reopened.markdownText(), QStringLiteral("# 메모\n\n") + v2);
    reopened.leave();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LateTextTest,
    ::testing::Values(LateTextCase{"busy queue, page stays", true, PageGoes::stays},
                      LateTextCase{"busy queue, page left", true, PageGoes::leaves},
                      LateTextCase{"busy queue, tab closed", true, PageGoes::tabClosed},
                      LateTextCase{"busy queue, quit after the queue's write", true, PageGoes::quitAfterTheQueuesWrite},
                      LateTextCase{"idle queue, page stays", false, PageGoes::stays},
                      LateTextCase{"idle queue, page left", false, PageGoes::leaves},
                      LateTextCase{"idle queue, tab closed", false, PageGoes::tabClosed},
                      LateTextCase{"idle queue, quit after the queue's write", false, PageGoes::quitAfterTheQueuesWrite}),
    quorlin::test::CaseNames());

// ---- The note follows the last text, and the user's own note wins ----------------------------

// What happens to the memo once its text changed: the user polishes the note by hand while the
// remake waits behind another memo's note, or while it is at the AI; the program quits with the
// remake still waiting; it crashes during the third remake; the page is left as its remake
// begins with a text stored after it was asked; a second pane shows the memo.
enum class NoteRound { handEditWhileQueued, handEditAtTheAI, dueAtAQuit, crashDuringARemake, leftAsItBegins, twoPanes };

struct NoteRoundCase {
    const char *name;
    NoteRound round;
    bool handEditKept;
    friend void PrintTo(const NoteRoundCase &c, std::ostream *out) { *out << c.name; }
};

class NoteRoundTest : public QuotedNotesTest, public ::testing::WithParamInterface<NoteRoundCase> {
protected:
    // The texts of the memo's note requests from the index since on.
    QStringList askedSince(qsizetype since, const QString &memoStart) const
    {
        QStringList texts;
        const QList<quorlin::test::ReceivedRequest> asked = m_server.chatRequests();
        for (qsizetype i = since; i < asked.size(); ++i) {
            if (askedText(asked.at(i)).startsWith(memoStart))
                texts.append(askedText(asked.at(i)));
        }
        return texts;
    }
    void execute(const QString &sql)
    {
        ASSERT_TRUE(m_database->dbQueue().write([&](storage::SqlConnection &db) { db.execute(sql); }).ok());
    }
};

TEST_P(NoteRoundTest, TheNoteIsMadeOnceFromTheLastTextAndTheUsersOwnNoteWins)
{
    const NoteRoundCase &c = GetParam();
    const QString v0 = QStringLiteral("장보기");
    const QString mine = QStringLiteral("# 내가 다듬은 정리\n\n- 우유 두 통");
    addMemo(memoId, v0, storage::ProcessingStatus::completed);
    auto saves = std::make_unique<app::MemoSaves>(*m_repository, app::MemoSaves::draftFileIn(locations().supportDirectory()),
                                                  &m_pageClock);
    auto model = std::make_unique<SourceDetailModel>(row(memoId), setup(*saves));
    std::unique_ptr<SourceDetailModel> second;
    const auto settled = [&] {
        return (!model || !model->isWorking()) && (!second || !second->isWorking()) && (!saves || !saves->isWorking());
    };
    const auto remade = [&] {
        return settled() && (!model || !model->isRefreshingNote()) && (!second || !second->isRefreshingNote());
    };
    model->appear();
    if (c.round == NoteRound::twoPanes) {
        second = std::make_unique<SourceDetailModel>(row(memoId), setup(*saves));
        second->appear();
    }
    ASSERT_TRUE(quorlin::test::processEventsUntil(settled));
    // Types text on the first page, lets its save be stored and its remake timer run out.
    const auto typeAndWait = [&](const QString &text) {
        model->setNoteDraft(text);
        m_pageClock.advance(600ms);
        ASSERT_TRUE(quorlin::test::processEventsUntil(settled));
        m_pageClock.advance(30s);
        ASSERT_TRUE(model->isRefreshingNote());
        ASSERT_TRUE(quorlin::test::processEventsUntil(settled)); // the queue was asked
    };
    const auto answerAll = [&] {
        m_holdRequests = false;
        m_server.releaseWaiting();
    };
    const auto restart = [&] {
        m_queue->stop();
        model.reset();
        saves.reset();
    };
    const bool queueBusy = c.round == NoteRound::handEditWhileQueued || c.round == NoteRound::dueAtAQuit
        || c.round == NoteRound::leftAsItBegins;
    if (queueBusy) {
        addMemo(otherMemoId, QStringLiteral("다른 메모"), storage::ProcessingStatus::pending);
        (void)m_queue->kick();
        ASSERT_TRUE(requestsReach(1));
    }
    QString last = v0 + QStringLiteral(" 우유");
    qsizetype since = m_server.chatRequests().size();

    switch (c.round) {
    case NoteRound::handEditWhileQueued:
    case NoteRound::handEditAtTheAI:
        typeAndWait(last);
        if (c.round == NoteRound::handEditAtTheAI) {
            ASSERT_TRUE(requestsReach(since + 1));
        }
        model->startEditing();
        model->setDraft(mine);
        model->saveEdit();
        ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return !model->isEditing() && settled(); }));
        answerAll();
        break;
    case NoteRound::dueAtAQuit:
        typeAndWait(last);
        restart();
        EXPECT_EQ(row(memoId).processingStatus, storage::ProcessingStatus::pending) << "the remake waits for the next start";
        answerAll();
        startQueue();
        break;
    case NoteRound::crashDuringARemake: {
        m_holdRequests = false;
        for (const QString &earlier : {QStringLiteral(" 하나"), QStringLiteral(" 둘")}) {
            typeAndWait(v0 + earlier);
            ASSERT_TRUE(quorlin::test::processEventsUntil(remade));
        }
        m_holdRequests = true;
        since = m_server.chatRequests().size();
        typeAndWait(last);
        ASSERT_TRUE(requestsReach(since + 1));
        const storage::Source during = row(memoId);
        ASSERT_EQ(during.processingStatus, storage::ProcessingStatus::processing);
        restart();
        // The row as a crash leaves it.
        execute(QStringLiteral("UPDATE source_state SET processing_status = 'processing', markdown_status = "
                               "'processing', processing_attempts = %1 WHERE source_id = '%2'")
                    .arg(during.processingAttempts)
                    .arg(memoId));
        since = m_server.chatRequests().size();
        answerAll();
        startQueue();
        break;
    }
    case NoteRound::leftAsItBegins:
        // The remake waits with the first text; the second is stored before it begins, and the
        // page is left once it has begun with that one.
        typeAndWait(v0 + QStringLiteral(" 우"));
        model->setNoteDraft(last);
        m_pageClock.advance(600ms);
        ASSERT_TRUE(quorlin::test::processEventsUntil(settled));
        m_server.releaseWaiting();
        ASSERT_TRUE(requestsReach(since + 1));
        m_pageClock.advance(700ms);
        model->leave();
        answerAll();
        break;
    case NoteRound::twoPanes:
        typeAndWait(last);
        ASSERT_TRUE(requestsReach(since + 1));
        answerAll();
        ASSERT_TRUE(quorlin::test::processEventsUntil(remade));
        // A pane that found the note being made asks again once its timer runs out.
        m_pageClock.advance(30s);
        break;
    }
    ASSERT_TRUE(quorlin::test::processEventsUntil(remade));
    settleQueue();
    m_pageClock.advance(30s); // no page asks again once the note follows its text
    ASSERT_TRUE(quorlin::test::processEventsUntil(remade));
    settleQueue();

    const storage::Source stored = row(memoId);
    EXPECT_EQ(stored.content, last);
    EXPECT_EQ(stored.processingStatus, storage::ProcessingStatus::completed);
    EXPECT_EQ(stored.markdownStatus, storage::MarkdownStatus::completed);
    EXPECT_FALSE(stored.markdownError.has_value()) << stored.markdownError.value_or(QString()).toStdString();
    EXPECT_EQ(stored.markdownEdited, c.handEditKept);
    EXPECT_EQ(stored.loadMarkdown(locations()), c.handEditKept ? mine : QStringLiteral("# 메모\n\n") + last);
    const QStringList asked = askedSince(since, v0);
    if (c.round == NoteRound::handEditWhileQueued) {
        EXPECT_EQ(asked, QStringList()) << "nothing is sent for a note the user wrote";
    } else {
        EXPECT_EQ(asked, QStringList{last});
    }
    if (model) {
        EXPECT_EQ(model->noteManuallyEdited(), c.handEditKept);
        EXPECT_EQ(model->noteStatus(), storage::MarkdownStatus::completed);
        EXPECT_FALSE(model->noteChangedSinceSummary());
        model->leave();
    }
    if (second)
        second->leave();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoteRoundTest,
    ::testing::Values(NoteRoundCase{"hand edit while the remake waits", NoteRound::handEditWhileQueued, true},
                      NoteRoundCase{"hand edit while the remake is at the AI", NoteRound::handEditAtTheAI, true},
                      NoteRoundCase{"remake due at a quit", NoteRound::dueAtAQuit, false},
                      NoteRoundCase{"crash during a third remake", NoteRound::crashDuringARemake, false},
                      NoteRoundCase{"page left as its remake begins", NoteRound::leftAsItBegins, false},
                      NoteRoundCase{"two panes of the memo", NoteRound::twoPanes, false}),
    quorlin::test::CaseNames());

} // namespace
} // namespace quorlin::ui::detail::test
