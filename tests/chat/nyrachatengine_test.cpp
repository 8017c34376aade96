#include "chat/nyrachatengine.h"

#include "chat/answermarkers.h"
#include "chat/chatreference.h"
#include "search/embeddingservice.h"
#include "search/keywordindex.h"
#include "search/rerankerservice.h"
#include "search/vectorsearchengine.h"
#include "storage/chatfixture.h"
#include "storage/embeddingrecord.h"
#include "storage/wikiembeddings.h"
#include "storage/wikilinks.h"
#include "support/fakeopenaiserver.h"
#include "../search/testmodels.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace quorlin::chat {
namespace {

using search::SearchResult;
using storage::SqlConnection;
using test::FakeOpenAIServer;

// The real service (tokenizer, chunks), every query embedded as e1 so that a note's score is
// the cosine its stored vector was given; the queries in unmatched are orthogonal to every note.
class FixedQueryService : public search::EmbeddingService {
public:
    using EmbeddingService::EmbeddingService;
    Result<std::vector<float>, search::EmbeddingError> embed(const QString &text) const override
    {
        if (unmatched.contains(text))
            return std::vector<float>{0.0f, 0.0f, 1.0f, 0.0f};
        return std::vector<float>{1.0f, 0.0f, 0.0f, 0.0f};
    }
    QStringList unmatched;
};

QList<float> atCosine(float s)
{
    return {s, std::sqrt(1.0f - s * s), 0.0f, 0.0f};
}

// Scores chosen per candidate id; counts its calls. dropOne answers one score short.
class ChosenReranker : public search::Reranker {
public:
    std::optional<std::vector<float>> rerank(const QString &,
                                             const QList<search::RerankCandidate> &candidates) override
    {
        ++calls;
        std::vector<float> out;
        for (const auto &candidate : candidates)
            out.push_back(scores.value(candidate.id, 0.0f));
        if (dropOne && !out.empty())
            out.pop_back();
        return out;
    }
    QHash<QString, float> scores;
    bool dropOne = false;
    int calls = 0;
};

QString noteText(const storage::Source &source, const std::optional<QString> &markdown)
{
    return markdown.value_or(source.content.value_or(QString()));
}

const QString conversationId = QStringLiteral("C1");
// Saturday noon; "어제" is Friday 2026-05-01 in UTC.
const QDateTime engineNow(QDate(2026, 5, 2), QTime(12, 0), QTimeZone::utc());

const QDateTime april(QDate(2026, 4, 1), QTime(9, 0), QTimeZone::utc());

class NyraChatEngineTest : public test::ChatStoreTest {
protected:
    void SetUp() override
    {
        ChatStoreTest::SetUp();
        ASSERT_TRUE(m_server.start());
        search::test::writeTokenizerFiles(modelsPath());
        search::test::writeTestModel(QDir(modelsPath()).filePath(QStringLiteral("bge-m3-seq512-fp16.pt")));
        m_service = std::make_unique<FixedQueryService>(modelsPath());
        m_search = std::make_unique<search::VectorSearchEngine>(*m_service, queue(), locations(), noteText);
        storeConversation(conversationId, QStringLiteral("대화"), 0);
    }

    std::unique_ptr<NyraChatEngine> engine(search::Reranker *reranker = nullptr)
    {
        services::AIRoute route;
        route.endpoint = m_server.chatCompletionsUrl();
        route.authorize = services::AIRoute::ownKeyAuthorization(QStringLiteral("sk-test"));
        auto made = std::make_unique<NyraChatEngine>(
            *m_search, queue(), locations(),
            services::ChatCompletionsClient(route, locations().reportsDirectory()), reranker, noteText,
            [] { return AppGuideShortcutTexts{"Alt+Shift+C", "Alt+Shift+M", "Alt+Shift+O"}; });
        made->setClock([] { return engineNow; }, QueryCalendar{QTimeZone::utc(), Qt::Monday});
        return made;
    }

    // A processed source: its note file (unless withFile is false), one chunk vector at the
    // given cosine and its keyword entry (neither for a negative cosine).
    void addSource(const QString &id, const QString &text, float cosine,
                   const QDateTime &capturedAt = april, bool withFile = true)
    {
        storage::Source source;
        source.id = id;
        source.type = storage::SourceType::note;
        source.content = text;
        source.title = id;
        source.capturedAt = capturedAt;
        source.createdAt = capturedAt;
        const QString relative = QStringLiteral("notes/%1.md").arg(id);
        source.markdownPath = relative;
        if (withFile) {
            const QString path = QDir(locations().dataRoot()).filePath(relative);
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(text.toUtf8());
        }
        ASSERT_TRUE(queue().write([&](SqlConnection &db) {
            source.save(db);
            if (cosine < 0)
                return; // found by nothing but its capture time or an id
            search::KeywordIndex::index(db, id, text);
            storage::EmbeddingRecord::make(id, atCosine(cosine), QStringLiteral("bge-m3"),
                                               QStringLiteral("v3"), 0)
                    .save(db);
        }).ok());
    }

    // A page with its file and one vector at the given cosine; members are source ids.
    void addWiki(const QString &id, float cosine, const QStringList &members)
    {
        storage::Wiki wiki;
        wiki.id = id;
        wiki.title = QStringLiteral("페이지 ") + id;
        wiki.topicSlug = id.toLower();
        wiki.markdownPath = QStringLiteral("wiki/%1.md").arg(id);
        wiki.createdAt = april;
        wiki.updatedAt = april;
        const QString path = QDir(locations().dataRoot()).filePath(*wiki.markdownPath);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("alpha 위키 본문");
        ASSERT_TRUE(queue().write([&](SqlConnection &db) {
            wiki.save(db);
            storage::WikiEmbeddings::replaceEmbeddings(db, id, {atCosine(cosine)},
                                                       QStringLiteral("bge-m3"), QStringLiteral("v2"));
            for (const QString &member : members)
                storage::NoteWikiLink::save(db, member, id, std::nullopt);
        }).ok());
    }

    static QStringList ids(const QList<SearchResult> &notes)
    {
        QStringList list;
        for (const SearchResult &note : notes)
            list.append(note.source.id);
        return list;
    }

    FakeOpenAIServer m_server;
    std::unique_ptr<FixedQueryService> m_service;
    std::unique_ptr<search::VectorSearchEngine> m_search;
};

TEST_F(NyraChatEngineTest, ThresholdPathKeepsNotesNearTheLeaderWithTheirPassages)
{
    addSource("A", "alpha 예산 초안", 0.90f);
    addSource("B", "alpha 예산", 0.85f, april, false); // its note file is missing
    addSource("C", "alpha 회의", 0.70f);
    addSource("D", "alpha 점심", 0.50f);
    const auto result = engine()->retrieve(QStringLiteral("alpha"), std::nullopt);
    ASSERT_TRUE(result.ok());
    // The fused order decides the leader; with either A or B first, C and D fall below it.
    QStringList kept = ids(result.value().noteResults);
    kept.sort();
    EXPECT_EQ(kept, (QStringList{"A", "B"}));
    EXPECT_TRUE(result.value().notePassages.contains("A"));
    EXPECT_FALSE(result.value().notePassages.contains("B"));
    EXPECT_TRUE(result.value().wikiResults.isEmpty());
}

TEST_F(NyraChatEngineTest, WikisNearTheBestStayAndTheirWeakMembersGo)
{
    addSource("N1", "alpha 첫째", 0.78f);
    addSource("N3", "alpha 셋째", 0.69f);
    addSource("N4", "alpha 넷째", 0.69f);
    addWiki("W1", 0.80f, {"N3"});
    addWiki("W2", 0.72f, {"N1"});
    addWiki("W3", 0.69f, {});
    const auto result = engine()->retrieve(QStringLiteral("alpha"), std::nullopt);
    ASSERT_TRUE(result.ok());
    QStringList wikis;
    for (const auto &wiki : result.value().wikiResults)
        wikis.append(wiki.wiki.id);
    EXPECT_EQ(wikis, (QStringList{"W1", "W2"})); // threshold 0.70
    // N3 is W1's member below 0.80 - 0.1; N1 is a member above it; N4 is no member.
    QStringList kept = ids(result.value().noteResults);
    kept.sort();
    EXPECT_EQ(kept, (QStringList{"N1", "N4"}));
    EXPECT_TRUE(result.value().wikiPassages.contains("W1"));
}

TEST_F(NyraChatEngineTest, PlainQuestionThatFindsNothingIsRetriedWithThePreviousOne)
{
    addSource("A", "제주 숙소 예약", 0.90f);
    storage::Message previous;
    previous.id = QStringLiteral("P1");
    previous.conversationId = conversationId;
    previous.content = QStringLiteral("제주 숙소 예약");
    previous.createdAt = engineNow.addSecs(-60);
    ASSERT_TRUE(messages().save(previous).ok());
    // The rewrite request fails (the fake server answers 404), so the query is the question,
    // which finds nothing; "제주 숙소 예약 금액" finds A.
    m_service->unmatched = {QStringLiteral("금액")};
    const auto result = engine()->gatherSources(QStringLiteral("금액"), conversationId);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(ids(result.value().noteResults), QStringList{"A"});
}

TEST_F(NyraChatEngineTest, RerankerOrdersAndCutsFromFourNotesOn)
{
    addSource("A", "alpha one", 0.90f);
    addSource("B", "alpha two", 0.82f);
    addSource("C", "alpha three", 0.70f);
    ChosenReranker reranker;
    reranker.scores = {{"A", 1.0f}, {"B", 9.0f}, {"C", 8.5f}, {"D", 2.0f}};

    // Three notes: not asked; the threshold path keeps A and B.
    auto three = engine(&reranker)->retrieve(QStringLiteral("alpha"), std::nullopt);
    ASSERT_TRUE(three.ok());
    EXPECT_EQ(reranker.calls, 0);
    EXPECT_EQ(ids(three.value().noteResults), (QStringList{"A", "B"}));

    // Four: reranked; the drop of 6.5 after the second cuts there. Scores stay the search's.
    addSource("D", "alpha four", 0.60f);
    auto four = engine(&reranker)->retrieve(QStringLiteral("alpha"), std::nullopt);
    ASSERT_TRUE(four.ok());
    EXPECT_EQ(reranker.calls, 1);
    const auto &notes = four.value().noteResults;
    EXPECT_EQ(ids(notes), (QStringList{"B", "C"}));
    ASSERT_EQ(notes.size(), 2);
    EXPECT_NEAR(notes[0].score, 0.82f, 1e-5);
    EXPECT_EQ(notes[0].rank, 1);
    EXPECT_NEAR(notes[1].score, 0.70f, 1e-5);
    EXPECT_EQ(notes[1].rank, 2);
}

TEST_F(NyraChatEngineTest, RerankerWithTheWrongCountFallsBackToTermCoverage)
{
    addSource("A", "alpha beta", 0.90f);
    addSource("B", "alpha", 0.88f);
    addSource("C", "alpha beta gamma", 0.86f);
    addSource("D", "alpha", 0.85f);
    ChosenReranker reranker;
    reranker.dropOne = true;
    const auto result = engine(&reranker)->retrieve(QStringLiteral("alpha beta"), std::nullopt);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(reranker.calls, 1);
    // "beta" (in 2 of 4, weight 4) decides over "alpha" (in all, weight 2).
    EXPECT_EQ(ids(result.value().noteResults), (QStringList{"A", "C"}));
}

TEST_F(NyraChatEngineTest, DateRangeIsHalfOpenInTheFilterAndTheFill)
{
    const QDateTime friday(QDate(2026, 5, 1), QTime(0, 0), QTimeZone::utc());
    addSource("EDGE", "alpha edge", 0.95f, friday.addDays(1)); // exactly the end: Saturday 00:00
    addSource("OLD", "alpha old", 0.90f, friday.addDays(-10));
    addSource("Y1", "alpha yesterday", 0.50f, friday.addSecs(10 * 3600));
    addSource("Y2", "alpha found by date", -1.0f, friday.addSecs(8 * 3600));
    addSource("START", "alpha at start", -1.0f, friday); // exactly the start: inside
    const auto result = engine()->retrieve(QStringLiteral("어제 alpha"), std::nullopt);
    ASSERT_TRUE(result.ok());
    const auto &notes = result.value().noteResults;
    EXPECT_EQ(ids(notes), (QStringList{"Y1", "Y2", "START"}));
    for (qsizetype i = 1; i < notes.size(); ++i) {
        EXPECT_FLOAT_EQ(notes[i].score, 0.45f);
        EXPECT_TRUE(notes[i].chunkScores.isEmpty());
        EXPECT_FALSE(notes[i].keywordOnly);
    }
}

TEST_F(NyraChatEngineTest, CarryOverAddsThePreviousAnswersMemosAndSkipsMalformedIds)
{
    addSource("A", "alpha", 0.90f);
    addSource("B", "bravo", -1.0f);
    addSource("D", "delta", -1.0f);
    storeMessage("M1", conversationId, 1);
    storage::Message answer = storeMessage("M2", conversationId, 2, storage::MessageRole::assistant);
    answer.sourceIds = QStringLiteral("memo:A,wiki:x,memo:,memo:NOPE,memo:B, memo:D,memo:D");
    ASSERT_TRUE(messages().save(answer).ok());
    storeMessage("M3", conversationId, 3);

    const auto result = engine()->gatherSources(QStringLiteral("alpha"), conversationId);
    ASSERT_TRUE(result.ok());
    // " memo:D" does not begin with "memo:"; "memo:" names nothing; NOPE is unknown.
    const auto &notes = result.value().noteResults;
    EXPECT_EQ(ids(notes), (QStringList{"A", "B", "D"}));
    EXPECT_FLOAT_EQ(notes[1].score, 0.45f);
    EXPECT_FALSE(result.value().notePassages.contains("B"));
}

TEST_F(NyraChatEngineTest, SearchDatabaseErrorFailsTheAnswerWithItsMessage)
{
    addSource("A", "alpha", 0.90f);
    ASSERT_TRUE(queue().write([](SqlConnection &db) {
        db.executeScript(QStringLiteral("DROP TABLE embedding"));
    }).ok());
    const auto context = engine()->prepareAnswer(QStringLiteral("alpha"), conversationId, {});
    ASSERT_FALSE(context.ok());
    EXPECT_TRUE(context.error().message().contains(QStringLiteral("embedding"))) << context.error().message().toStdString();
}

TEST_F(NyraChatEngineTest, GuideOnlyQuestionRunsNoSearch)
{
    ASSERT_TRUE(queue().write([](SqlConnection &db) {
        db.executeScript(QStringLiteral("DROP TABLE embedding"));
    }).ok());
    const QString question = QStringLiteral("너는 누구야?");
    ASSERT_EQ(AppGuide::decision(question), AppGuideDecision::guideOnly);
    const auto context = engine()->prepareAnswer(question, conversationId, {});
    ASSERT_TRUE(context.ok()) << context.error().message().toStdString();
    EXPECT_TRUE(context.value().noteResults.isEmpty());
    EXPECT_TRUE(context.value().sourcesText.isEmpty());
    const QByteArray body = QJsonDocument(context.value().messages).toJson(QJsonDocument::Compact);
    EXPECT_TRUE(body.contains("Alt+Shift+M"));
}

TEST_F(NyraChatEngineTest, WholeQuestionIsAnsweredAndStoredWithItsSources)
{
    addSource("JEJU", "제주 숙소 예약 금액은 32만원", 0.90f);
    addSource("LUNCH", "점심 메뉴 김치찌개", 0.40f);
    const QString question = QStringLiteral("제주 숙소 예약 금액");
    storage::Message asked;
    asked.id = QStringLiteral("Q1");
    asked.conversationId = conversationId;
    asked.content = question;
    asked.createdAt = engineNow;
    ASSERT_TRUE(messages().save(asked).ok());

    auto chatEngine = engine();
    const auto context = chatEngine->prepareAnswer(question, conversationId, {});
    ASSERT_TRUE(context.ok());
    EXPECT_EQ(ids(context.value().noteResults), QStringList{"JEJU"});
    EXPECT_TRUE(context.value().sourcesText.contains(QStringLiteral("[MEMO 1]")));
    EXPECT_TRUE(context.value().sourcesText.contains(QStringLiteral("32만원")));

    m_server.enqueueChat(FakeOpenAIServer::streamedAnswer(
        {QStringLiteral("예약 금액은 "), QStringLiteral("32만원입니다.\n<<used: MEMO 1>>")}));
    QString streamed;
    const auto answer = chatEngine->streamAnswer(context.value().messages,
                                                 [&](const QString &delta) { streamed += delta; });
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(streamed, answer.value());
    const auto requests = m_server.chatRequests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(requests.last().body.contains("32\xeb\xa7\x8c\xec\x9b\x90")); // the sources went out

    const auto references = chatReferences(answer.value(), context.value().wikiResults,
                                           context.value().noteResults, {});
    storage::Message stored;
    stored.id = QStringLiteral("A1");
    stored.conversationId = conversationId;
    stored.role = storage::MessageRole::assistant;
    stored.content = stripUsedMarkers(answer.value());
    stored.sourceIds = storedReferenceList(references);
    stored.createdAt = engineNow.addSecs(1);
    ASSERT_TRUE(messages().save(stored).ok());
    const auto history = messages().recentMessages(conversationId, 1);
    ASSERT_TRUE(history.ok());
    ASSERT_EQ(history.value().size(), 1);
    EXPECT_EQ(history.value().first().sourceIds, std::optional<QString>(QStringLiteral("memo:JEJU")));
    EXPECT_EQ(history.value().first().content, QStringLiteral("예약 금액은 32만원입니다."));
}

} // namespace
} // namespace quorlin::chat
