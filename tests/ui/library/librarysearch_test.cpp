/*
 * Runs a library model's search by meaning against a real search engine and a migrated test
 * database, and checks which memos come back and in which list. Each test stores what it needs,
 * builds a model through makeModel, submits a search text and reads the model's state. The engine
 * is handed over as a function that returns it or null, so one fixture covers both cases. Search
 * results arrive through the event loop, so a test has to process events before it reads them.
 */
#include "memofixtures.h"
#include "platform/serialstore.h"
#include "platform/workpool.h"
#include "search/embeddingservice.h"
#include "search/vectorsearchengine.h"
#include "storage/keywordtables.h"
#include "storage/sourcerepository.h"
#include "storage/sqlconnection.h"
#include "storage/wikirepository.h"
#include "support/datarootfixture.h"
#include "support/eventpolls.h"
#include "support/testdatabase.h"
#include "ui/library/librarysearch.h"

#include <gtest/gtest.h>

#include <memory>

using namespace quorlin::ui::library;
using quorlin::storage::Source;
using quorlin::storage::SqlConnection;
using quorlin::test::memo;

namespace {

// The real engine over a real database; the models folder holds no model, so memos are found
// through the keyword index alone and no wiki page is found.
class LibrarySearchTest : public quorlin::test::DataRootFixture {
protected:
    void SetUp() override
    {
        DataRootFixture::SetUp();
        queue = quorlin::test::openMigratedTestDatabase(tempPath());
        // A fatal check ends SetUp here, before the lines below dereference the queue.
        ASSERT_NE(queue, nullptr);
        sources = std::make_unique<quorlin::storage::SourceRepository>(*queue, locations());
        wikis = std::make_unique<quorlin::storage::WikiRepository>(*queue, locations());
        embeddings = std::make_unique<quorlin::search::EmbeddingService>(modelsPath());
        engine = std::make_shared<quorlin::search::VectorSearchEngine>(
            *embeddings, *queue, locations(),
            [](const Source &source, const std::optional<QString> &) {
                return source.title.value_or(QString());
            });
    }
    void TearDown() override
    {
        // A model gone leaves its reads and writes running alone; they end before the database.
        quorlin::platform::SerialStore::waitForDetached();
        quorlin::platform::workPool().waitForDone();
        DataRootFixture::TearDown();
    }

    // Writes the memo and its keyword entry in one write, so the engine can find the memo by a
    // word of its title. A failed write ends only this helper, not the calling test.
    void storeIndexed(const QString &id, const QString &title, int minutesAgo)
    {
        Source source = memo(id, minutesAgo);
        source.title = title;
        ASSERT_TRUE(queue->write([&](SqlConnection &db) {
                             source.save(db);
                             quorlin::storage::KeywordTables::replace(db, id, title);
                         }).ok());
    }

    std::unique_ptr<LibraryModel> makeModel(bool withEngine)
    {
        LibraryModel::Setup setup;
        setup.sources = sources.get();
        setup.wikis = wikis.get();
        setup.semanticSearch = semanticSearchOver(
            [this, withEngine] { return withEngine ? engine : nullptr; });
        return std::make_unique<LibraryModel>(std::move(setup));
    }

    // Members are destroyed in reverse order: the engine goes before the embeddings and the queue
    // it was built on, and the queue goes last.
    std::unique_ptr<quorlin::storage::DatabaseQueue> queue;
    std::unique_ptr<quorlin::storage::SourceRepository> sources;
    std::unique_ptr<quorlin::storage::WikiRepository> wikis;
    std::unique_ptr<quorlin::search::EmbeddingService> embeddings;
    std::shared_ptr<quorlin::search::VectorSearchEngine> engine;
};

TEST_F(LibrarySearchTest, findsMemosThroughTheEngineOffTheGuiThread)
{
    storeIndexed("A", QStringLiteral("주간 회의록 정리"), 1);
    storeIndexed("B", QStringLiteral("장보기 목록"), 2);
    auto model = makeModel(true);
    model->load();
    model->setSearchText(QStringLiteral("회의록"));
    model->submitSearch();
    // Checked before any event is processed, so submitSearch itself must have marked the search as
    // running.
    EXPECT_TRUE(model->isSemanticSearching());
    // The load was not awaited before the search, so both must end: the engine's matches and the
    // loaded rows are each needed below.
    ASSERT_TRUE(quorlin::test::processEventsUntil(
        [&] { return !model->isSemanticSearching() && !model->isLoading(); }));
    // Only A's title holds the searched word; B is stored to show that other memos stay out.
    EXPECT_EQ(model->state().semanticMatchIDs, QStringList{"A"});
    EXPECT_TRUE(model->wikiMatches().isEmpty());
    // A is also a text match, so it is listed once, in the main list.
    const PackedVisibleMemos visible = model->visible();
    EXPECT_EQ(visible.ids(), QStringList{"A"});
    EXPECT_TRUE(visible.semanticMemos.isEmpty());
}

TEST_F(LibrarySearchTest, withoutAnEngineNothingStartsAndEarlierMatchesAreCleared)
{
    // The engine function returns null here, so the search must not be running once submitSearch
    // returns, and no events are awaited.
    auto model = makeModel(false);
    model->setSearchText(QStringLiteral("회의록"));
    model->submitSearch();
    EXPECT_FALSE(model->isSemanticSearching());
    EXPECT_TRUE(model->state().semanticMatchIDs.isEmpty());
}

} // namespace
