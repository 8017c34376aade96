#include "appstatefixture.h"

#include "app/programengines.h"

#include "chat/nyrachatengine.h"
#include "processing/notegenerator.h"
#include "processing/processingqueue.h"
#include "processing/sourcetext.h"
#include "search/embeddingservice.h"
#include "search/vectorsearchengine.h"
#include "storage/appdatabase.h"
#include "storage/conversationrepository.h"
#include "storage/messagerepository.h"
#include "storage/sourcerepository.h"
#include "support/fakeopenaiserver.h"
#include "../search/testmodels.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace quorlin::app {
namespace {

using quorlin::test::FakeOpenAIServer;
using quorlin::test::ScriptedReply;
using storage::Message;
using storage::MessageRole;
using storage::Source;

const QString meetingId = QStringLiteral("E2E00000-0000-0000-0000-000000000001");
const QString catId = QStringLiteral("E2E00000-0000-0000-0000-000000000002");
const QString tripId = QStringLiteral("E2E00000-0000-0000-0000-000000000003");
const QString conversationId = QStringLiteral("E2E-CONVERSATION");

QByteArray noteReply(const QString &title, const QString &markdown)
{
    const QJsonObject note{{QStringLiteral("title"), title},
                           {QStringLiteral("summary"), title},
                           {QStringLiteral("tags"), QJsonArray{title}},
                           {QStringLiteral("markdown"), markdown}};
    return FakeOpenAIServer::completion(QString::fromUtf8(QJsonDocument(note).toJson(QJsonDocument::Compact)));
}

// Captures become notes through the program's own engines (the real queue with its note
// requests to the fake server, the tiny embedding model, the keyword index, and the vector search
// wired to the queue as the program wires them); then the application state answers a question
// with the real engine over the same database, shows the answer while it streams and stores it.
class AnswerEndToEndTest : public test::AppStateFixture {
protected:
    void SetUp() override
    {
        AppStateFixture::SetUp();
        ASSERT_TRUE(m_server.start());
        search::test::writeTokenizerFiles(modelsPath());
        search::test::writeTestModel(QDir(modelsPath()).filePath(QStringLiteral("bge-m3-seq512-fp16.pt")));
        m_engines = std::make_unique<ProgramEngines>(state());
        m_engines->createProcessingQueue();
        m_engines->publishProcessingQueue();
        m_engines->createSearchAndWiki();
        m_engines->publishSearchAndWiki();
    }

    void TearDown() override
    {
        // The engines first: the state outlives them, and holds the chat engine that reads
        // through the search engine.
        m_engines.reset();
        m_state.reset();
        AppStateFixture::TearDown();
    }

    processing::ProcessingQueue &queue() { return *state().processingQueue(); }
    search::VectorSearchEngine &search() { return *state().searchEngine(); }

    // Processes the pending captures, answering the note requests in the order given.
    void process(const QList<std::pair<QString, QString>> &notes)
    {
        for (const auto &[title, markdown] : notes)
            m_server.enqueueChat(ScriptedReply::json(200, noteReply(title, markdown)));
        if (!m_generatorSet) {
            queue().setMarkdownGenerator(std::make_shared<processing::NoteGenerator>(route(), locations()));
            m_generatorSet = true;
        } else {
            queue().kick();
        }
        queue().settled().waitForFinished();
    }

    // The notes the vector search finds, whatever their similarity (a query of no note's words).
    QStringList notesWithVectors()
    {
        auto results = search().searchNotes(QStringLiteral("zqxj"), 10, -2.0f);
        EXPECT_TRUE(results.ok());
        QStringList ids;
        for (const search::SearchResult &result : results.valueOr({}))
            if (!result.chunkScores.isEmpty())
                ids.append(result.source.id);
        ids.sort();
        return ids;
    }

    storage::DatabaseQueue &db() { return state().database().dbQueue(); }

    services::AIRoute route() const
    {
        services::AIRoute made;
        made.endpoint = m_server.chatCompletionsUrl();
        made.authorize = services::AIRoute::ownKeyAuthorization(QStringLiteral("sk-test"));
        return made;
    }

    void capture(const QString &id, const QString &text, int minutes)
    {
        Source source;
        source.id = id;
        source.type = storage::SourceType::selectedText;
        source.content = text;
        source.capturedAt = QDateTime(QDate(2026, 4, 20), QTime(9, 0), QTimeZone::utc()).addSecs(minutes * 60);
        source.createdAt = source.capturedAt;
        ASSERT_TRUE(db().write([&](storage::SqlConnection &c) { source.save(c); }).ok());
    }

    quorlin::test::FakeOpenAIServer m_server;
    std::unique_ptr<ProgramEngines> m_engines;
    bool m_generatorSet = false;
};

TEST_F(AnswerEndToEndTest, AWholeQuestionIsAnsweredFromProcessedSourcesAndStoredWithThem)
{
    capture(catId, QStringLiteral("고양이 사료 주문: 연어맛 2kg"), 1);
    capture(tripId, QStringLiteral("제주 여행 항공권 예약 번호 KX123"), 2);
    process({{QStringLiteral("고양이 사료"), QStringLiteral("# 고양이 사료\n\n- 연어맛 2kg 주문")},
             {QStringLiteral("제주 여행"), QStringLiteral("# 제주 여행\n\n- 항공권 예약 번호 KX123")}});
    // A search reads the vectors now in the database.
    EXPECT_EQ(notesWithVectors(), (QStringList{catId, tripId}));

    // A note processed after that search is found by its vectors too.
    capture(meetingId, QStringLiteral("계약 검토 회의는 화요일 오후 3시, 본사 회의실"), 0);
    process({{QStringLiteral("계약 검토 회의"), QStringLiteral("# 계약 검토 회의\n\n- 화요일 오후 3시\n- 본사 회의실")}});
    for (const QString &id : {meetingId, catId, tripId}) {
        auto stored = db().read([&](storage::SqlConnection &c) { return storage::SourceRepository::source(c, id); });
        ASSERT_TRUE(stored.ok() && stored->has_value());
        EXPECT_EQ((*stored)->processingStatus, storage::ProcessingStatus::completed) << id.toStdString();
    }
    EXPECT_EQ(notesWithVectors(), (QStringList{meetingId, catId, tripId}));

    // The question, as the chat view stores it before asking.
    const QDateTime asked(QDate(2026, 4, 21), QTime(8, 0), QTimeZone::utc());
    ASSERT_TRUE(storage::ConversationRepository(db()).save({conversationId, QStringLiteral("회의"), asked, asked}).ok());
    const QString question = QStringLiteral("계약 검토 회의는 언제야?");
    Message user;
    user.id = QStringLiteral("USER-1");
    user.conversationId = conversationId;
    user.role = MessageRole::user;
    user.content = question;
    user.createdAt = asked;
    ASSERT_TRUE(storage::MessageRepository(db()).save(user).ok());

    auto engine = std::make_shared<chat::NyraChatEngine>(
        search(), db(), locations(),
        services::ChatCompletionsClient(route(), locations().reportsDirectory()), nullptr,
        processing::sourcePromptText,
        [] { return chat::AppGuideShortcutTexts{"Alt+Shift+C", "Alt+Shift+M", QString()}; });
    engine->setClock([asked] { return asked; }, chat::QueryCalendar{QTimeZone::utc(), Qt::Monday});

    // The sources the task's own preparation will find, numbered as the answer cites them.
    auto context = engine->prepareAnswer(question, conversationId, {});
    ASSERT_TRUE(context.ok()) << context.error().description().toStdString();
    qsizetype meetingNumber = -1;
    for (qsizetype i = 0; i < context->noteResults.size(); ++i) {
        if (context->noteResults[i].source.id == meetingId)
            meetingNumber = i + 1;
    }
    ASSERT_GT(meetingNumber, 0) << "the meeting note was not retrieved";
    EXPECT_TRUE(context->sourcesText.contains(QStringLiteral("화요일 오후 3시")));

    m_server.enqueueChat(FakeOpenAIServer::streamedAnswer(
        {QStringLiteral("계약 검토 회의는 화요일 오후 3시에 본사 회의실에서 열려요."),
         QStringLiteral("\n<<used: MEMO %1>>").arg(meetingNumber)}));
    // The first exchange names the conversation.
    m_server.enqueueChat(ScriptedReply::json(200, FakeOpenAIServer::completion(QStringLiteral("계약 회의 일정"))));

    state().setChatEngine(engine);
    // What the state shows of the answer while it streams, at its longest.
    QString shown;
    QObject::connect(&state(), &AppState::answerTextAppended, &state(), [&] {
        const QString text = state().streamingText().value(conversationId);
        if (text.size() > shown.size())
            shown = text;
    });
    state().startAnswer(question, conversationId, {}, user.id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state().pendingConversations().contains(conversationId); }, 60000));
    QCoreApplication::sendPostedEvents();

    // No no-memory line to hold back: the whole answer was shown.
    EXPECT_EQ(shown, QStringLiteral("계약 검토 회의는 화요일 오후 3시에 본사 회의실에서 열려요.\n<<used: MEMO %1>>")
                         .arg(meetingNumber));

    auto stored = storage::MessageRepository(db()).messages(conversationId);
    ASSERT_TRUE(stored.ok());
    ASSERT_EQ(stored->size(), 2);
    EXPECT_EQ(stored->last().content, QStringLiteral("계약 검토 회의는 화요일 오후 3시에 본사 회의실에서 열려요."));
    EXPECT_EQ(stored->last().sourceIds, QStringLiteral("memo:") + meetingId);

    auto conversation = storage::ConversationRepository(db()).fetch(conversationId);
    ASSERT_TRUE(conversation.ok() && conversation->has_value());
    EXPECT_EQ((*conversation)->title, QStringLiteral("계약 회의 일정"));

    // The answer request carried the question and the processed note as its source.
    const auto requests = m_server.chatRequests();
    ASSERT_GE(requests.size(), 2);
    const QByteArray sent = requests[requests.size() - 2].body;
    EXPECT_TRUE(sent.contains(QStringLiteral("화요일 오후 3시").toUtf8()));
    EXPECT_TRUE(sent.contains(QStringLiteral("\"stream\":true").toUtf8()));
}

} // namespace
} // namespace quorlin::app
