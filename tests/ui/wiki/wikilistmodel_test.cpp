/*
 * Checks the wiki list's model without a window: the lists and texts it derives from stored pages,
 * and what its folder writes, deletes, merges and relinking store, post and report. Each test
 * stores rows, takes a model that has loaded once, acts on it and compares its state with the
 * recorded service calls. Return values and refusals can be checked at once, but the outcome of a
 * read or write only after settling. Rows a test adds behind the model's back need a reload()
 * before the model knows them.
 */
#include "platform/serialstore.h"
#include "platform/workpool.h"
#include "support/testfiles.h"
#include "ui/wiki/wikilistmodel.h"

#include "support/eventpolls.h"
#include "support/heldqueue.h"
#include "support/manualdelayedcalls.h"
#include "platform/settings.h"
#include "storage/wikifolders.h"
#include "wiki/wikistorefixture.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace quorlin::wiki {
namespace {

using platform::Settings;
using quorlin::ui::wiki::WikiListModel;
using storage::Wiki;

using quorlin::test::q;

class WikiListModelTest : public test::WikiDataTest {
protected:
    void SetUp() override
    {
        WikiDataTest::SetUp();
        ASSERT_TRUE(m_settings.isValid());
        // Tests write settings such as wikiLayout, so each gets a temporary folder of its own and
        // leaves nothing for the next one.
        Settings::setStorageFolder(m_settings.path());
    }

    void TearDown() override
    {
        // What a list left running on its storage thread uses the queue.
        platform::SerialStore::waitForDetached();
        platform::workPool().waitForDone();
        // The storage folder is set statically and outlasts the test, while m_settings deletes its
        // directory when destroyed, so the setting must stop pointing there.
        Settings::setStorageFolder(QString());
        WikiDataTest::TearDown();
    }

    std::unique_ptr<WikiListModel> makeModel()
    {
        WikiListModel::Services services;
        // Reads the set at each call, so a test can change hidden and see the effect at the next
        // reload.
        services.hiddenWikiIds = [this] { return hidden; };
        services.post = [this](const QString &name) { posted.append(name); };
        services.deleteWithUndo = [this](const Wiki &wiki) { deleted.append(wiki.id); };
        services.openWiki = [this](const QString &id) { opened.append(id); };
        services.resynthesize = [this](const QString &id, const QStringList &memos) {
            resynthesized.append({id, memos});
        };
        // Empties pendingFolder while reading it, so a second request gets nothing.
        services.takePendingFolder = [this] { return std::exchange(pendingFolder, std::nullopt); };
        services.delayedCalls = &clock;
        auto model = std::make_unique<WikiListModel>(repository(), services);
        model->reload();
        settle(*model);
        return model;
    }

    // The folder is set by a second write, which stamps a new update time. The page moved last
    // therefore sorts first, whatever its minute: Beta at minute 2 comes before Alpha at minute 3
    // if it is moved later.
    Wiki inFolder(const QString &id, const QString &title, int minute, const QString &folder,
                  qint64 members = 1)
    {
        Wiki wiki = addPage(id, title, minute, members);
        EXPECT_TRUE(storage::WikiFolders(repository()).setFolder(folder, wiki).ok());
        return wiki;
    }

    // Lets the pool's work finish and its result come back to this thread.
    static void settle()
    {
        // Needs no model, so it also serves after the model is gone. It delivers what the pool has
        // finished, but not a reload started by that result; the overload below waits for that.
        platform::workPool().waitForDone();
        QCoreApplication::processEvents();
    }
    // Lets the model's reads and folder writes (with the reload after a write) come back.
    static void settle(const WikiListModel &model)
    {
        EXPECT_TRUE(quorlin::test::processEventsUntil([&] { return !model.isWorking(); }));
    }

    QTemporaryDir m_settings;
    test::ManualDelayedCalls clock;
    QSet<QString> hidden;
    QStringList posted;
    QStringList deleted;
    QStringList opened;
    QList<QPair<QString, QStringList>> resynthesized;
    std::optional<QString> pendingFolder;
};

TEST_F(WikiListModelTest, ReloadReadsPagesLinksFoldersAndDerivesTheLists)
{
    inFolder("a", "Alpha", 3, "Work", 2);
    inFolder("b", "Beta", 2, "Home", 3);
    addPage("c", "Gamma", 1, 0);
    addPage("gone", "Hidden", 4, 5);
    // Set before makeModel(), whose first reload already has to leave the page out.
    hidden = {QStringLiteral("gone")};
    ASSERT_TRUE(queue().write([](storage::SqlConnection &db) {
        storage::WikiRepository::replaceSimilarityLinks(db, QStringLiteral("a"), {{QStringLiteral("b"), 0.9}});
    }).ok());

    auto model = makeModel();
    QStringList ids;
    for (const Wiki &wiki : model->wikis())
        ids.append(wiki.id);
    EXPECT_EQ(ids, (QStringList{"b", "a", "c"})); // a move stores a new update time
    EXPECT_EQ(model->folders(), (QStringList{"Home", "Work"}));
    EXPECT_EQ(model->relatedCounts().value("a"), 1);
    EXPECT_EQ(model->relatedCounts().value("c"), 0);
    EXPECT_EQ(model->links().size(), 1);
    // Three pages holding 2 + 3 + 0 = 5 memos. With the hidden page counted it would be 4 pages
    // and 10 memos.
    EXPECT_EQ(model->countLine(), q("3개 · 메모 5개로 정리됨"));
    EXPECT_EQ(model->headerTitle(), q("전체 위키"));

    // Narrowed: the count line compares, links keep only pairs of visible pages.
    model->showOnlyFolder("Work");
    EXPECT_EQ(model->countLine(), q("3개 중 1개"));
    EXPECT_EQ(model->headerTitle(), q("Work"));
    // Beta is outside Work, so the link between Alpha and Beta loses one end and is not shown,
    // though the model still has it.
    EXPECT_TRUE(model->visibleLinks().isEmpty());
    model->setFilterText("a");
    model->showAllFolders();
    EXPECT_EQ(model->visibleLinks().size(), 1); // Alpha, Beta and Gamma all hold an "a"

    // A folder that vanished falls back to every folder at the next reload.
    model->showOnlyFolder("Gone");
    model->reload();
    settle(*model);
    EXPECT_EQ(model->filter().folder, WikiFilter::FolderScope::all());
}

TEST_F(WikiListModelTest, MapNeedsTwoPagesAndAPendingFolderIsTakenOnceAsList)
{
    Settings::setValue("wikiLayout", "map");
    addPage("a", "Alpha", 1);
    auto model = makeModel();
    EXPECT_EQ(model->layout(), WikiLayout::map);
    // The chosen layout stays map; only the layout in effect falls back to list while there is a
    // single page. The second page below brings the map back without a new choice.
    EXPECT_EQ(model->effectiveLayout(), WikiLayout::list);
    EXPECT_FALSE(model->canRelink());
    addPage("b", "Beta", 2);
    model->reload();
    settle(*model);
    EXPECT_EQ(model->effectiveLayout(), WikiLayout::map);

    pendingFolder = QStringLiteral("Work");
    model->applyPendingFolder();
    EXPECT_EQ(model->filter().folder, WikiFilter::FolderScope::named("Work"));
    EXPECT_EQ(Settings::value("wikiLayout").toString(), "list");
    EXPECT_EQ(pendingFolder, std::nullopt);
    model->showAllFolders();
    // The filter was put back to all folders first, so a folder taken a second time would show up
    // here.
    model->applyPendingFolder();
    EXPECT_EQ(model->filter().folder, WikiFilter::FolderScope::all());
}

TEST_F(WikiListModelTest, FolderPromptRenamesFollowsTheShownFolderAndRefusesBadNames)
{
    inFolder("a", "Alpha", 2, "Work");
    inFolder("b", "Beta", 1, "Work");
    auto model = makeModel();
    model->showOnlyFolder("Work");
    const WikiListModel::FolderPrompt rename{WikiListModel::FolderPrompt::Kind::rename, {}, "Work"};
    EXPECT_EQ(rename.title(), q("폴더 이름 바꾸기"));

    // Refused names keep the prompt and say why; nothing moves.
    for (const char *bad : {"a/b", "..", "x\ny"}) {
        // Refusal comes back as the return value, before any write is started, so nothing has to
        // settle here.
        EXPECT_FALSE(model->commitFolderPrompt(rename, q(bad))) << bad;
        ASSERT_TRUE(model->toast());
        EXPECT_TRUE(model->toast()->failure);
    }
    EXPECT_FALSE(model->commitFolderPrompt(rename, " \t"));
    EXPECT_EQ(model->folders(), QStringList{"Work"});
    EXPECT_TRUE(posted.isEmpty());

    // True means only that the name was accepted, trimmed to "Job"; the pages are moved in the
    // background, hence the settle before the checks.
    EXPECT_TRUE(model->commitFolderPrompt(rename, "  Job "));
    settle(*model);
    EXPECT_EQ(model->folders(), QStringList{"Job"});
    EXPECT_EQ(model->filter().folder, WikiFilter::FolderScope::named("Job"));
    // Two pages moved, but the rename as a whole posts one event.
    EXPECT_EQ(posted, QStringList{"wikiUpdated"});

    // Creating a folder for one page.
    Wiki c = addPage("c", "Gamma", 3);
    model->reload();
    settle(*model);
    const WikiListModel::FolderPrompt create{WikiListModel::FolderPrompt::Kind::create, c, {}};
    EXPECT_EQ(create.title(), q("새 폴더"));
    EXPECT_TRUE(model->commitFolderPrompt(create, "Play"));
    settle(*model);
    EXPECT_EQ(model->folders(), (QStringList{"Job", "Play"}));
}

TEST_F(WikiListModelTest, AFolderWriteThatStopsPartWayReloadsPostsAndShowsTheFailure)
{
    inFolder("a", "Alpha", 2, "Work");
    inFolder("b", "Beta", 1, "Work");
    auto model = makeModel();
    const WikiListModel::FolderPrompt rename{WikiListModel::FolderPrompt::Kind::rename, {}, "Work"};
    // Comes after inFolder(), whose own folder writes would be refused too.
    refuse("UPDATE", "wiki");
    // Optional, so that a callback that never ran (no value) is told apart from one that reported
    // failure (false).
    std::optional<bool> written;
    EXPECT_TRUE(model->commitFolderPrompt(rename, "Job", [&](bool done) { written = done; }));
    settle(*model);
    EXPECT_EQ(written, false); // the prompt stays open
    // Posted despite the failure, because a rename that stops part way may already have moved some
    // pages.
    EXPECT_EQ(posted, QStringList{"wikiUpdated"});
    ASSERT_TRUE(model->toast());
    EXPECT_TRUE(model->toast()->failure);

    posted.clear();
    model->removeFolder("Work");
    settle(*model);
    EXPECT_EQ(posted, QStringList{"wikiUpdated"});
    EXPECT_TRUE(model->toast()->failure);
    EXPECT_EQ(model->folders(), QStringList{"Work"});

    // The toast goes 2.4 s later.
    clock.advance(std::chrono::milliseconds(WikiListModel::toastMilliseconds));
    EXPECT_EQ(model->toast(), std::nullopt);
}

// The list's reads and folder writes wait for a busy database off the GUI thread; when they
// are back the list shows what was written, as before.
TEST_F(WikiListModelTest, ReadsAndFolderWritesReturnWhileTheDatabaseIsBusy)
{
    // The move takes only the first page, so the other one keeps Work and both folders are
    // expected. Rename and remove take both pages, so Work itself goes.
    const struct {
        const char *name;
        std::function<void(WikiListModel &)> act;
        QStringList folders; // after
    } cases[] = {
        {"reload", [](WikiListModel &m) { m.reload(); }, {"Work"}},
        {"move", [](WikiListModel &m) { m.moveWiki(m.wikis().first(), QString("Home")); }, {"Home", "Work"}},
        {"rename",
         [](WikiListModel &m) {
             m.commitFolderPrompt({WikiListModel::FolderPrompt::Kind::rename, {}, "Work"}, "Job");
         },
         {"Job"}},
        {"remove", [](WikiListModel &m) { m.removeFolder("Work"); }, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty table, as folders left by the one before would change the
        // expected list.
        ASSERT_TRUE(queue().write([](storage::SqlConnection &db) { db.execute(QStringLiteral("DELETE FROM wiki")); }).ok());
        inFolder("a", "Alpha", 2, "Work");
        inFolder("b", "Beta", 1, "Work");
        auto model = makeModel();
        {
            // While the queue is held, act has to return with its work still pending. Had it
            // waited for the database on this thread, release() would have come only after the
            // hold ran into its time limit, which the last check reports.
            quorlin::test::HeldDatabaseQueue busy(queue());
            c.act(*model);
            EXPECT_TRUE(model->isWorking());
            busy.release();
            EXPECT_FALSE(busy.outlastedTheLimit()) << "the database was used on the GUI thread";
        }
        settle(*model);
        EXPECT_EQ(model->folders(), c.folders);
        EXPECT_EQ(model->toast(), std::nullopt);
    }
}

TEST_F(WikiListModelTest, DropsAndNewFoldersMoveOnlyWhatMustMove)
{
    inFolder("a", "Alpha", 3, "Work");
    addPage("b", "Beta", 2);
    addPage("c", "Gamma", 1);
    auto model = makeModel();

    // Out of every folder: "b" is already there, "x" is not on the page.
    EXPECT_FALSE(model->handleWikiDrop({"b", "x"}, std::nullopt));
    EXPECT_TRUE(posted.isEmpty());
    // One page that has to move is enough for true; "b", already outside every folder, does not
    // spoil the drop.
    EXPECT_TRUE(model->handleWikiDrop({"a", "b"}, std::nullopt));
    settle(*model);
    // Alpha was the only page in Work, and a folder is listed only while a page is in it.
    EXPECT_TRUE(model->folders().isEmpty());
    EXPECT_TRUE(model->handleWikiDrop({"b", "c"}, QString("Work")));
    settle(*model);
    EXPECT_EQ(model->folders(), QStringList{"Work"});

    // A new folder from ticked pages skips one deleted meanwhile and shows the folder.
    EXPECT_FALSE(model->createFolderFromPicked(" ", {"a"}));
    EXPECT_FALSE(model->createFolderFromPicked("New", {}));
    EXPECT_TRUE(model->createFolderFromPicked(" New ", {"a", "deleted"}));
    settle(*model);
    EXPECT_EQ(model->filter().folder, WikiFilter::FolderScope::named("New"));
    // Read from the database, not from the model, to show that the move was really stored.
    EXPECT_EQ(stored("a")->folder, QString("New"));
}

TEST_F(WikiListModelTest, DeleteAndMergeTexts)
{
    addPage("a", "Alpha", 2, 0);
    addPage("b", "Beta", 1, 3);
    auto model = makeModel();
    LintSuggestion pair;
    pair.kind = LintKind::duplicate;
    pair.primaryWikiId = "a";
    pair.secondaryWikiId = "b";
    EXPECT_EQ(model->mergeTitle(pair), q("‘Beta’를 ‘Alpha’에 합칠까요?"));
    // An id the model has not loaded has no title to show, so the text falls back to the general
    // word for a wiki page.
    pair.secondaryWikiId = "unloaded";
    EXPECT_EQ(model->mergeTitle(pair), q("‘위키’를 ‘Alpha’에 합칠까요?"));
    EXPECT_TRUE(model->mergeMessage(pair).startsWith(q("‘위키’의 메모를 옮긴 뒤")));

    // Alpha has the later minute and so comes first. The service here only records the id, so no
    // row is deleted.
    model->confirmDelete(model->wikis().first());
    EXPECT_EQ(deleted, QStringList{"a"});
}

TEST_F(WikiListModelTest, MergeFailureShowsTheFailureToastAndSuccessReloads)
{
    addPage("a", "Alpha", 2, 1);
    addPage("b", "Beta", 1, 1);
    addMemo("m", std::nullopt);
    // The memo belongs only to the page that is merged away, so it has to turn up in the
    // resynthesis request for "a" at the end.
    addMember("m", "b");
    auto model = makeModel();
    LintSuggestion pair;
    pair.kind = LintKind::duplicate;
    pair.primaryWikiId = "a";
    pair.secondaryWikiId = "b";

    refuse("DELETE", "wiki");
    model->merge(pair);
    settle();
    ASSERT_TRUE(model->toast());
    EXPECT_EQ(model->toast()->text, WikiListModel::mergeFailureText);
    EXPECT_TRUE(model->toast()->failure);
    // A failed merge posts nothing, unlike a folder write that stops part way.
    EXPECT_TRUE(posted.isEmpty());

    ASSERT_TRUE(queue().write([](storage::SqlConnection &db) {
        db.executeScript(QStringLiteral("DROP TRIGGER refuse_DELETE_wiki"));
    }).ok());
    model->merge(pair);
    // Brings back the merge's result, which starts a reload; the next call waits for that reload.
    // Both are needed before the page count is right.
    settle();
    settle(*model);
    EXPECT_EQ(model->wikis().size(), 1);
    EXPECT_EQ(posted, QStringList{"wikiUpdated"});
    ASSERT_EQ(resynthesized.size(), 1);
    EXPECT_EQ(resynthesized.first(), (QPair<QString, QStringList>{"a", {"m"}}));
}

TEST_F(WikiListModelTest, RelinkRunsOnceAndALateResultLeavesAGoneModelAlone)
{
    addPage("a", "Alpha", 2);
    addPage("b", "Beta", 1);
    addPage("c", "Gamma", 0);
    // "a" and "b" point almost the same way (cosine about 0.995), while "c" is at right angles to
    // "a" and nearly so to "b" (about 0.10). One relation is therefore expected.
    addPageVector("a", {1, 0});
    addPageVector("b", {0.99f, 0.1f});
    addPageVector("c", {0, 1});
    auto model = makeModel();
    model->startRelink();
    EXPECT_TRUE(model->isRelinking());
    EXPECT_EQ(model->toolsHelp(), q("관계도를 다시 그리는 중이에요"));
    model->startRelink(); // ignored
    settle();
    EXPECT_FALSE(model->isRelinking());
    ASSERT_TRUE(model->toast());
    EXPECT_EQ(model->toast()->text, q("관계 1개를 새로 찾았어요 · 모두 1개"));
    // A single event shows that the second startRelink() did not begin another run.
    EXPECT_EQ(posted, QStringList{"wikiUpdated"});
    EXPECT_EQ(model->toolsHelp(), q("정렬: 새로 생긴 순 · 새 폴더 · 관계도 다시 그리기"));

    // Finishing after the page closed posts the event and touches nothing else.
    model->startRelink();
    // Destroyed while the run may still be under way. The post service writes to the fixture's
    // list, which outlives the model, so the second event can still be recorded.
    model.reset();
    settle();
    EXPECT_EQ(posted, (QStringList{"wikiUpdated", "wikiUpdated"}));
}

} // namespace
} // namespace quorlin::wiki
