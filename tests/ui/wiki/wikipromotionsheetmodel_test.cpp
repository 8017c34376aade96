/*
 * Checks how memos are routed to wiki pages and promoted there, from the first suggestion to the
 * work that goes on after the sheet has closed. The fixture sets up two pages with vectors at
 * right angles, and a test loads a sheet, waits until routing is done, changes the choices or
 * executes them, and then compares the database, the posted events and the close callback. Routing
 * and promotion run away from the GUI thread, so results are waited for with the event loop
 * running. The counting re-synthesizer and the list of closes belong to the fixture and are
 * written by callbacks, which is why background jobs must end before it is torn down.
 */
#include "platform/workpool.h"
#include "ui/wiki/wikipromotionsheetmodel.h"

#include "platform/appcommands.h"
#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "services/usagestats.h"
#include "storage/embeddingrepository.h"
#include "storage/sourcerepository.h"
#include "support/logcapture.h"
#include "support/scopedtestguardoff.h"
#include "wiki/wikistorefixture.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace quorlin::wiki {
namespace {

using quorlin::ui::wiki::WikiPromotionSheetModel;
using Mode = WikiPromotionSheetModel::Mode;
using storage::Source;

// Generous: the waits end as soon as the condition holds; the bound only stops a hung test.
constexpr int patience = 20000;

// What the sheet posted on the event bus and the toast it asked for, in order.
class PostedEvents {
public:
    PostedEvents()
    {
        QObject::connect(&platform::EventBus::instance(), &platform::EventBus::posted, &m_context,
                         [this](const QString &name) { m_names.append(name); });
        // The toast in the same list, under its request's name.
        QObject::connect(&platform::AppCommands::instance(), &platform::AppCommands::successToastRequested,
                         &m_context, [this](const QString &message) {
                             m_names.append(successToast);
                             m_toasts.append(message);
                         });
    }
    static inline const QString successToast = QStringLiteral("showSuccessToast");
    const QStringList &names() const { return m_names; }
    const QStringList &toasts() const { return m_toasts; }

private:
    // Receiver of both connections. When this object goes, Qt drops them with it, so the lambdas
    // are not called for a recorder that no longer exists.
    QObject m_context;
    QStringList m_names;
    QStringList m_toasts;
};

// Stands in for the re-synthesizer: counts its calls and keeps what it was handed.
struct CountingResynthesizer {
    // Atomic because tests poll it without taking the mutex.
    std::atomic<int> calls{0};
    std::mutex mutex;
    QList<QPair<QString, QStringList>> lastAdded; // guarded by mutex

    WikiPromotionSheetModel::Resynthesizer function()
    {
        // The returned function refers to this object and is called on a pool thread, so the
        // object has to outlive the jobs that were started.
        return [this](const QList<QPair<QString, QStringList>> &added) {
            std::lock_guard lock(mutex);
            // The list is stored before the counter goes up, both under the mutex. A test that
            // sees the count and then takes the mutex finds the complete list.
            lastAdded = added;
            ++calls;
        };
    }
};

class WikiPromotionSheetModelTest : public test::WikiDataTest {
protected:
    void SetUp() override
    {
        WikiDataTest::SetUp();
        // Page "a" lies along (1, 0), page "b" along (0, 1): a memo on either axis is routed to
        // that page alone.
        addPage(QStringLiteral("a"), QStringLiteral("Alpha"), 2);
        addPage(QStringLiteral("b"), QStringLiteral("Beta"), 1);
        addPageVector(QStringLiteral("a"), {1, 0});
        addPageVector(QStringLiteral("b"), {0, 1});
    }

    // A promotion hands its pages to the re-synthesizer on the global pool after the sheet has
    // closed; that job writes into this fixture, so it must be over before the fixture goes.
    void TearDown() override
    {
        platform::workPool().waitForDone();
        WikiDataTest::TearDown();
    }

    // Routing goes by the direction of the vector, not its length: {2, 0} leads to page "a" just
    // as {1, 0} does, and so does {1, 0.1}, which is only slightly off that axis.
    Source memoAlong(const QString &id, const QList<float> &vector)
    {
        const Source memo = addMemo(id, std::nullopt);
        addMemoVector(id, vector);
        return memo;
    }

    // The application's own services on the fixture's database, with only the re-synthesizer
    // replaced. The usage recorder is passed on at the time of the call, so a test that counts
    // usage has to set it before calling this.
    WikiPromotionSheetModel::Services services(bool withResynthesizer = true)
    {
        auto result = WikiPromotionSheetModel::applicationServices(
            storage::EmbeddingRepository(queue()), repository(),
            storage::SourceRepository(queue(), locations()), {}, recordUsage);
        if (withResynthesizer)
            result.resynthesizePromoted = resynthesizer.function();
        return result;
    }

    std::unique_ptr<WikiPromotionSheetModel> sheet(const QList<Source> &memos,
                                                   WikiPromotionSheetModel::Services given)
    {
        return std::make_unique<WikiPromotionSheetModel>(
            memos, [this](bool promoted) { closes.append(promoted); }, std::move(given));
    }
    // Returns only when routing has ended, whether it succeeded or failed. The wait is checked
    // with EXPECT because GoogleTest's ASSERT needs a function that returns nothing.
    std::unique_ptr<WikiPromotionSheetModel> loaded(const QList<Source> &memos,
                                                    WikiPromotionSheetModel::Services given)
    {
        auto model = sheet(memos, std::move(given));
        model->loadSuggestions();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !model->isComputing(); }, patience));
        return model;
    }

    qint64 memberships(const QString &wikiId)
    {
        return countRows(QStringLiteral("SELECT COUNT(*) FROM note_wiki_link WHERE wiki_id = ?"), {wikiId});
    }

    CountingResynthesizer resynthesizer;
    // One entry for each call of the close callback: true after a promotion, false after
    // cancelling. The length of the list thus shows whether the sheet closed more than once.
    QList<bool> closes;
    services::UsageRecorder recordUsage;
};

TEST_F(WikiPromotionSheetModelTest, MemosOfOnePageOpenInSingleModeAndArePromotedThere)
{
    const QList<Source> memos{memoAlong("m1", {1, 0}), memoAlong("m2", {2, 0}), memoAlong("m3", {1, 0.1f})};
    bool routedOffGuiThread = false;
    auto given = services();
    // Wraps the real routing to note the thread it runs on. The capture copies the old function
    // before the assignment replaces it, so the wrapper calls the original and not itself. The
    // plain flag is enough, as it is read only after loading has ended.
    given.route = [route = given.route, &routedOffGuiThread](const QList<Source> &sources) {
        routedOffGuiThread = QThread::currentThread() != QCoreApplication::instance()->thread();
        return route(sources);
    };
    auto model = loaded(memos, given);
    EXPECT_TRUE(routedOffGuiThread);
    ASSERT_FALSE(model->failure());
    EXPECT_EQ(model->choices().mode, Mode::single);
    EXPECT_EQ(model->choices().singleKey, QStringLiteral("wiki:a"));
    EXPECT_EQ(model->footerText(), QStringLiteral("메모 3개 → Alpha"));
    EXPECT_TRUE(model->isModeControlOffered());
    QStringList titles;
    for (const storage::Wiki &wiki : model->choices().allWikis)
        titles.append(wiki.title);
    EXPECT_EQ(titles, (QStringList{"Alpha", "Beta"}));

    // A second showing of the view does not route again.
    model->loadSuggestions();
    // Checked right after the call, without a wait: a second routing would have the model
    // computing at this point.
    EXPECT_FALSE(model->isComputing());

    PostedEvents posted;
    model->execute();
    // Executing only starts the promotion. Until it ends the model refuses another one, so a
    // second press cannot promote the memos twice.
    EXPECT_TRUE(model->isExecuting());
    EXPECT_FALSE(model->canExecute());
    // The bus delivers its events on a later turn of the event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !closes.isEmpty() && !posted.toasts().isEmpty(); }, patience));
    EXPECT_EQ(closes, QList<bool>{true});
    EXPECT_FALSE(model->isExecuting());
    EXPECT_EQ(memberships("a"), 3);
    EXPECT_EQ(posted.names(), (QStringList{events::wikiUpdated, PostedEvents::successToast}));
    EXPECT_EQ(posted.toasts(),
              QStringList{QStringLiteral("\u2018Alpha\u2019에 메모 3개를 넣었어요 · 정리본을 만드는 중이에요")});
    // Re-synthesis is a job of its own on the pool, so the close and the toast do not tell that it
    // has run; it needs a separate wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return resynthesizer.calls == 1; }, patience));
    std::lock_guard lock(resynthesizer.mutex);
    ASSERT_EQ(resynthesizer.lastAdded.size(), 1);
    EXPECT_EQ(resynthesizer.lastAdded.first().first, QStringLiteral("a"));
    EXPECT_EQ(resynthesizer.lastAdded.first().second.size(), 3);
}

TEST_F(WikiPromotionSheetModelTest, UsageCountsTheOrganizingAndTheCreatedPages)
{
    test::ScopedTestGuardOff guardOff;
    const auto counters = services::UsageStats::inSupportFolder(locations().supportDirectory());
    services::UsageStats &usage = *counters;
    recordUsage = usage.recorder();
    // Waits for pending records and then adds up all days, so a run that passes midnight still
    // gives the same totals.
    const auto totals = [&] {
        QJsonObject sum;
        usage.waitForRecorded();
        for (const QJsonObject &day : usage.loadAllDays()) {
            for (auto it = day.begin(); it != day.end(); ++it)
                sum.insert(it.key(), sum.value(it.key()).toInt() + it.value().toInt());
        }
        return sum;
    };

    // Two memos into two new pages, then one memo into an existing page.
    const Source fresh1 = addMemo("fresh1", QStringLiteral(R"(["여행"])"));
    const Source fresh2 = addMemo("fresh2", QStringLiteral(R"(["요리"])"));
    auto model = loaded({fresh1, fresh2}, services());
    ASSERT_EQ(model->choices().mode, Mode::split);
    ASSERT_EQ(model->choices().groups().size(), 2);
    model->execute();
    ASSERT_TRUE(QTest::qWaitFor([&] { return closes.size() == 1; }, patience));
    // Organizing is counted once for each promotion and creation once for each new page, hence one
    // and two. The totals run on: the later promotion into an existing page adds one to the first
    // and nothing to the second.
    EXPECT_EQ(totals(), (QJsonObject{{"wiki_organize", 1}, {"wiki_created", 2}}));

    auto second = loaded({memoAlong("m1", {1, 0})}, services());
    EXPECT_FALSE(second->isModeControlOffered()); // one memo
    second->execute();
    ASSERT_TRUE(QTest::qWaitFor([&] { return closes.size() == 2; }, patience));
    EXPECT_EQ(totals(), (QJsonObject{{"wiki_organize", 2}, {"wiki_created", 2}}));
}

TEST_F(WikiPromotionSheetModelTest, RoutingFailureLeavesNothingToPromote)
{
    const QList<Source> memos{memoAlong("m1", {1, 0}), memoAlong("m2", {0, 1})};
    // Has to come after the memos, whose vectors are written to this table. With the table gone,
    // the failure comes from routing's own read.
    dropVectorTable();
    test::LogCapture log;
    auto model = loaded(memos, services());
    EXPECT_EQ(model->failure(), WikiPromotionSheetModel::routingFailureText);
    EXPECT_EQ(model->footerText(), WikiPromotionSheetModel::routingFailureText);
    EXPECT_TRUE(model->choices().suggestions.isEmpty());
    EXPECT_EQ(model->choices().mode, Mode::single);
    EXPECT_FALSE(model->canExecute());
    EXPECT_TRUE(std::any_of(log.lines().cbegin(), log.lines().cend(), [](const QString &line) {
        return line.startsWith(QStringLiteral("[Quorlin] Wiki routing failed: "));
    })) << log.lines().join('\n').toStdString();

    // The failure text stays whatever the user does; cancel is the way out.
    model->setMode(Mode::split);
    EXPECT_EQ(model->footerText(), WikiPromotionSheetModel::routingFailureText);
    model->execute();
    EXPECT_FALSE(model->isExecuting());
    model->cancel();
    // The second cancel must do nothing: the close callback is expected once for the life of the
    // sheet.
    model->cancel();
    EXPECT_EQ(closes, QList<bool>{false});
}

TEST_F(WikiPromotionSheetModelTest, FailedPromotionKeepsTheChoicesAndARetryCloses)
{
    const QList<Source> memos{memoAlong("m1", {1, 0}), memoAlong("m2", {0, 1})};
    auto model = loaded(memos, services());
    ASSERT_EQ(model->choices().mode, Mode::split);
    // A copy taken before the failure, to show afterwards that the user's choices were not changed
    // by it.
    const auto assignment = model->choices().assignment;

    // The memo row disappears meanwhile: its membership cannot be written.
    ASSERT_TRUE(queue().write([](storage::SqlConnection &db) {
        db.execute(QStringLiteral("DELETE FROM source WHERE id = 'm2'"));
    }).ok());
    PostedEvents posted;
    test::LogCapture log;
    model->execute();
    // Waits for the execution to end and not for a close, since a failed promotion leaves the
    // sheet open.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isExecuting(); }, patience));
    EXPECT_EQ(model->failure(), WikiPromotionSheetModel::promotionFailureText);
    EXPECT_EQ(model->choices().assignment, assignment);
    EXPECT_TRUE(closes.isEmpty());
    EXPECT_TRUE(posted.names().isEmpty());
    EXPECT_EQ(resynthesizer.calls, 0);
    EXPECT_TRUE(std::any_of(log.lines().cbegin(), log.lines().cend(), [](const QString &line) {
        return line.startsWith(QStringLiteral("[Quorlin] Wiki promotion failed: "));
    }));
    EXPECT_EQ(memberships("a"), 0); // one transaction: nothing of it stayed

    // Brings the memo back under the same id, so the assignment that was kept fits again and the
    // retry needs no new choice.
    addMemo("m2", std::nullopt);
    ASSERT_TRUE(model->canExecute());
    model->execute();
    // The bus delivers its events on a later turn of the event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !closes.isEmpty() && !posted.toasts().isEmpty(); }, patience));
    EXPECT_EQ(closes, QList<bool>{true});
    EXPECT_EQ(posted.toasts(), QStringList{QStringLiteral("메모 2개를 위키 2곳에 정리했어요")});
    EXPECT_EQ(memberships("a"), 1);
    EXPECT_EQ(memberships("b"), 1);
}

// The promotion held by a latch, so the sheet can be cancelled or destroyed while it runs.
class HeldPromotionTest : public WikiPromotionSheetModelTest {
protected:
    WikiPromotionSheetModel::Services heldServices()
    {
        auto given = services();
        // Tells the test that the promotion has begun, then blocks until the test lets it go.
        // Between the two semaphores the test can act on the sheet, knowing that the promotion is
        // under way but has written nothing.
        given.promote = [promote = given.promote, this](const WikiPromotionRequest &request) {
            started.release();
            latch.acquire();
            return promote(request);
        };
        return given;
    }

    QSemaphore started;
    QSemaphore latch;
};

TEST_F(HeldPromotionTest, OnCloseIsCalledOnceWhenCancelledDuringThePromotion)
{
    auto model = loaded({memoAlong("m1", {1, 0})}, heldServices());
    PostedEvents posted;
    model->execute();
    ASSERT_TRUE(started.tryAcquire(1, patience));
    // Closes the sheet at once with false but does not stop the promotion. Its event, toast and
    // re-synthesis still follow when the latch opens, and its end must not add a second close.
    model->cancel();
    EXPECT_EQ(closes, QList<bool>{false});

    latch.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return posted.toasts().size() == 1; }, patience));
    EXPECT_EQ(closes, QList<bool>{false});
    EXPECT_EQ(posted.names(), (QStringList{events::wikiUpdated, PostedEvents::successToast}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return resynthesizer.calls == 1; }, patience));
    EXPECT_EQ(memberships("a"), 1);
}

TEST_F(HeldPromotionTest, TheTailRunsWhenTheSheetIsGone)
{
    auto model = loaded({memoAlong("m1", {1, 0})}, heldServices());
    PostedEvents posted;
    model->execute();
    ASSERT_TRUE(started.tryAcquire(1, patience));
    // The sheet is destroyed without being cancelled, so the close callback is never called. The
    // rest of the promotion must not depend on the model in order to run.
    model.reset();

    latch.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return posted.toasts().size() == 1; }, patience));
    EXPECT_EQ(posted.names(), (QStringList{events::wikiUpdated, PostedEvents::successToast}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return resynthesizer.calls == 1; }, patience));
    EXPECT_TRUE(closes.isEmpty());
}

// A promotion without the optional service must still write the membership, post its event, show
// its toast and close.
TEST_F(WikiPromotionSheetModelTest, PromotesWithoutAResynthesizer)
{
    auto model = loaded({memoAlong("m1", {1, 0})}, services(false));
    PostedEvents posted;
    model->execute();
    // The bus delivers its events on a later turn of the event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !closes.isEmpty() && !posted.toasts().isEmpty(); }, patience));
    EXPECT_EQ(closes, QList<bool>{true});
    EXPECT_EQ(posted.names(), (QStringList{events::wikiUpdated, PostedEvents::successToast}));
    EXPECT_EQ(memberships("a"), 1);
}

TEST_F(WikiPromotionSheetModelTest, BlankNewTitleIsPromotedUnderItsKey)
{
    auto model = loaded({memoAlong("m1", {1, 0}), memoAlong("m2", {2, 0})}, services());
    // The blank title shows as nothing after the arrow in the footer. For the stored page the part
    // of the key after its prefix is used, so the page does not end up without a title.
    model->pickSingle(DestinationChoice::newPage(QStringLiteral("  ")));
    const QString key = *model->choices().singleKey;
    ASSERT_TRUE(key.startsWith(newKeyPrefix));
    EXPECT_EQ(model->footerText(), QStringLiteral("메모 2개 → "));
    model->execute();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !closes.isEmpty(); }, patience));
    // The fixture's own pages are left out, so the one row that remains is the page created by the
    // promotion.
    const auto created = queue().read([](storage::SqlConnection &db) {
        return db.queryValue(QStringLiteral("SELECT title FROM wiki WHERE id NOT IN ('a', 'b')")).toString();
    });
    ASSERT_TRUE(created.ok());
    EXPECT_EQ(created.value(), key.mid(newKeyPrefix.size()));
}

TEST_F(WikiPromotionSheetModelTest, DragTargetsAndDrops)
{
    auto model = loaded({memoAlong("m1", {1, 0}), memoAlong("m2", {0, 1})}, services());
    QSignalSpy changes(model.get(), &WikiPromotionSheetModel::changed);
    model->dragEntered("wiki:a");
    model->dragEntered("wiki:b");
    model->dragLeft("wiki:a"); // arrives after b's enter
    // A late leave for one target must not clear the mark of the other, so leaving counts only for
    // the target that is marked now.
    EXPECT_EQ(model->dropKey(), QStringLiteral("wiki:b"));
    model->dragLeft("wiki:b");
    EXPECT_EQ(model->dropKey(), std::nullopt);

    model->dragEntered("wiki:b");
    // An entry names a memo and, after the bar, the group it was dragged from. The first memo
    // already is in "wiki:a" and the second is not in this sheet, so nothing moves and the drop is
    // refused, yet the mark is cleared.
    EXPECT_FALSE(model->handleDrop({"quorlin-promo:m1|wiki:a", "quorlin-promo:elsewhere|"}, "wiki:a"));
    EXPECT_EQ(model->dropKey(), std::nullopt);
    EXPECT_TRUE(model->handleDrop({"quorlin-promo:m1|wiki:a"}, "wiki:b"));
    // Moving m1 to page "b" puts it beside m2 and leaves no memo for page "a", so two groups
    // become one.
    EXPECT_EQ(model->choices().groups().size(), 1);
    // At least six: entering a, entering b, leaving b, entering b again, the mark cleared by the
    // refused drop, and the accepted drop. The late leave for a changes nothing and is not counted
    // on.
    EXPECT_GE(changes.size(), 6);
}

} // namespace
} // namespace quorlin::wiki
