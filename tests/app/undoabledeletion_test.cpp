/*
 * Takes an undoable deletion through its life: schedule hides the ids and shows a message, then
 * the commit runs when the wait ends, on commitNow or on quitting, unless undo drops it. Time
 * moves when a test advances the fake clock, so the six-second limit can be checked to the
 * millisecond. Commits enter the log the moment they run, while bus events enter it when takeLog
 * turns the event loop, so within one takeLog the commits stand before the events.
 */
#include "app/undoabledeletion.h"

#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "support/manualdelayedcalls.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace quorlin::app {
namespace {

// Records what the deletion posts on the bus, and the commits it runs, in one ordered log.
class UndoableDeletionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QCoreApplication::processEvents(); // drop what earlier tests left queued
        // m_context ties the connection to the fixture, since the bus outlives each test. An empty
        // id list is logged as the event name followed by "()". A payload of another type could
        // also convert to an empty list, so "!type" is added to make the comparison fail.
        QObject::connect(&platform::EventBus::instance(), &platform::EventBus::posted, &m_context,
                         [this](const QString &name, const QVariantMap &, const QVariant &object) {
                             if (name == events::pendingDeletionsChanged)
                                 m_log << name;
                             else if (name == events::sourceDeleted)
                                 m_log << name + QStringLiteral("(") + object.toStringList().join(u',')
                                              + QStringLiteral(")")
                                              + (object.userType() == QMetaType::QStringList
                                                     ? QString() : QStringLiteral("!type"));
                         });
    }

    // Events are delivered on a later turn of the loop; commits are logged as they run.
    QStringList takeLog()
    {
        // Turning the loop first brings in the events posted so far; the exchange then empties the
        // log, so the next call returns just what came after this one.
        QCoreApplication::processEvents();
        return std::exchange(m_log, {});
    }

    std::function<void()> commitLogging(const QString &name)
    {
        return [this, name] { m_log << QStringLiteral("commit ") + name; };
    }

    // Must stay above m_deletion, which is built from it: members are constructed in this order
    // and destroyed in reverse, so the clock outlives the deletion.
    test::ManualDelayedCalls m_calls;
    UndoableDeletion m_deletion{m_calls};
    QObject m_context;
    QStringList m_log;
};

TEST_F(UndoableDeletionTest, LeftAloneCommitsAfterSixSecondsAndShowsUntilThen)
{
    m_deletion.schedule(QStringLiteral("메모 1개를 삭제했어요"), {QStringLiteral("m1")}, {}, {},
                        commitLogging(QStringLiteral("a")));
    EXPECT_EQ(m_deletion.message(), QStringLiteral("메모 1개를 삭제했어요"));
    EXPECT_EQ(m_deletion.hiddenMemoIds(), QSet<QString>{QStringLiteral("m1")});
    EXPECT_TRUE(m_deletion.hiddenConversationIds().isEmpty());
    EXPECT_TRUE(m_deletion.hiddenWikiIds().isEmpty());
    EXPECT_EQ(takeLog(), QStringList{events::pendingDeletionsChanged});

    // One millisecond short of the limit: nothing may have run yet, and the next 1 ms brings the
    // total to 6000.
    m_calls.advance(5999ms);
    EXPECT_TRUE(m_deletion.isPending());
    EXPECT_TRUE(takeLog().isEmpty());

    m_calls.advance(1ms);
    EXPECT_FALSE(m_deletion.isPending());
    EXPECT_FALSE(m_deletion.message().has_value());
    EXPECT_TRUE(m_deletion.hiddenMemoIds().isEmpty());
    EXPECT_EQ(takeLog(), (QStringList{QStringLiteral("commit a"), events::pendingDeletionsChanged}));
    EXPECT_EQ(m_calls.waitingCount(), 0);
}

// A commit whose rows go on a worker: the notice goes at once, but its ids stay hidden (and no
// list is told to reload) until it is back, so no list shows the rows again while they are
// being deleted; a second one back first releases only its own ids.
TEST_F(UndoableDeletionTest, OffThreadCommitsKeepTheirIdsHiddenUntilEachIsBack)
{
    // Holds the callbacks that report a commit as done, in the order the commits ran, so that the
    // test chooses when each one comes back.
    QList<std::function<void()>> ends;
    const auto offThread = [&](const QString &name) {
        return [this, &ends, name](const std::function<void()> &committed) {
            m_log << QStringLiteral("commit ") + name;
            ends.append(committed);
        };
    };
    m_deletion.schedule(QStringLiteral("메모 1개를 삭제했어요"), {QStringLiteral("m1")}, {}, {},
                        UndoableDeletion::OffThreadCommit(offThread(QStringLiteral("a"))));
    // Scheduling b commits a at once, so commitNow below has just b left to run.
    m_deletion.schedule(QStringLiteral("위키를 삭제했어요"), {}, {}, {QStringLiteral("w1")},
                        UndoableDeletion::OffThreadCommit(offThread(QStringLiteral("b"))));
    m_deletion.commitNow();
    EXPECT_FALSE(m_deletion.isPending());
    EXPECT_FALSE(m_deletion.message().has_value());
    EXPECT_EQ(m_deletion.hiddenMemoIds(), QSet<QString>{QStringLiteral("m1")});
    EXPECT_EQ(m_deletion.pendingMemoIds(), QSet<QString>{QStringLiteral("m1")});
    EXPECT_EQ(m_deletion.hiddenWikiIds(), QSet<QString>{QStringLiteral("w1")});
    // The two events belong to the two schedule calls; the commits add none of their own until
    // their callbacks are called.
    EXPECT_EQ(takeLog(), (QStringList{QStringLiteral("commit a"), QStringLiteral("commit b"),
                                      events::pendingDeletionsChanged, events::pendingDeletionsChanged}));

    QSignalSpy changed(&m_deletion, &UndoableDeletion::changed);
    ASSERT_EQ(ends.size(), 2);
    // b comes back first although it started second. w1 is released while m1 must stay hidden, so
    // the ids have to be tracked per commit, not as one set that the first return clears.
    ends[1]();
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(m_deletion.hiddenMemoIds(), QSet<QString>{QStringLiteral("m1")});
    EXPECT_TRUE(m_deletion.hiddenWikiIds().isEmpty());
    EXPECT_EQ(takeLog(), QStringList{events::pendingDeletionsChanged});
    ends[0]();
    ends[0](); // told twice, it ends once
    EXPECT_TRUE(m_deletion.hiddenMemoIds().isEmpty());
    EXPECT_EQ(takeLog(), QStringList{events::pendingDeletionsChanged});
}

// Counted from the first deletion, the second is scheduled at 2 s and its wait runs to 8 s. The
// check at 2 + 4 = 6 s shows that the first one's timer no longer acts on it.
TEST_F(UndoableDeletionTest, SecondDeletionCommitsTheFirstAndWaitsItsOwnSixSeconds)
{
    m_deletion.schedule(QStringLiteral("첫째"), {QStringLiteral("m1")}, {}, {},
                        commitLogging(QStringLiteral("a")));
    m_calls.advance(2s);
    takeLog();
    m_deletion.schedule(QStringLiteral("위키를 삭제했어요"), {}, {}, {QStringLiteral("w1")},
                        commitLogging(QStringLiteral("b")));
    // One event belongs to the commit of the first and one to the new deletion; the event of the
    // first schedule went with the takeLog above.
    EXPECT_EQ(takeLog(), (QStringList{QStringLiteral("commit a"), events::pendingDeletionsChanged,
                                      events::pendingDeletionsChanged}));
    EXPECT_EQ(m_deletion.message(), QStringLiteral("위키를 삭제했어요"));
    EXPECT_TRUE(m_deletion.hiddenMemoIds().isEmpty());
    EXPECT_EQ(m_deletion.hiddenWikiIds(), QSet<QString>{QStringLiteral("w1")});

    m_calls.advance(4s); // the first one's wait would have ended here
    EXPECT_TRUE(m_deletion.isPending());
    m_calls.advance(2s);
    EXPECT_EQ(takeLog(), (QStringList{QStringLiteral("commit b"), events::pendingDeletionsChanged}));
}

TEST_F(UndoableDeletionTest, UndoAbandonsTheCommitAndTellsMemoListsToRefresh)
{
    struct Case {
        const char *name;
        QSet<QString> memos, conversations, wikis;
        QStringList posted;
    };
    // Just the memo case expects sourceDeleted, and with an empty list: nothing was deleted, the
    // event is there to make memo lists load again.
    const QList<Case> cases = {
        {"memos", {QStringLiteral("m1")}, {}, {},
         {events::pendingDeletionsChanged, events::sourceDeleted + QStringLiteral("()")}},
        {"conversations", {}, {QStringLiteral("c1"), QStringLiteral("c2")}, {},
         {events::pendingDeletionsChanged}},
        {"wiki", {}, {}, {QStringLiteral("w1")}, {events::pendingDeletionsChanged}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_deletion.schedule(QStringLiteral("삭제"), c.memos, c.conversations, c.wikis,
                            commitLogging(QStringLiteral("never")));
        takeLog();
        m_deletion.undo();
        EXPECT_FALSE(m_deletion.isPending());
        EXPECT_TRUE(m_deletion.hiddenConversationIds().isEmpty());
        EXPECT_EQ(takeLog(), c.posted);
        // Ten seconds is past the six-second wait, so a commit that undo had failed to cancel
        // would show up in the log.
        m_calls.advance(10s);
        EXPECT_TRUE(takeLog().isEmpty()) << "the commit ran after the undo";
    }
}

TEST_F(UndoableDeletionTest, NothingPendingMeansUndoAndCommitNowDoNothing)
{
    QSignalSpy changed(&m_deletion, &UndoableDeletion::changed);
    m_deletion.undo();
    m_deletion.commitNow();
    EXPECT_TRUE(takeLog().isEmpty());
    EXPECT_EQ(changed.count(), 0);

    m_deletion.schedule(QStringLiteral("삭제"), {QStringLiteral("m1")}, {}, {},
                        commitLogging(QStringLiteral("a")));
    m_calls.advance(6s);
    takeLog();
    m_deletion.undo(); // at the instant the wait ended: the commit already ran, undo finds nothing
    m_deletion.commitNow();
    EXPECT_TRUE(takeLog().isEmpty());
}

TEST_F(UndoableDeletionTest, CommitNowRunsAtOnceAndQuitCommitsToo)
{
    m_deletion.schedule(QStringLiteral("삭제"), {}, {QStringLiteral("c1")}, {},
                        commitLogging(QStringLiteral("a")));
    takeLog();
    m_deletion.commitNow();
    EXPECT_EQ(takeLog(), (QStringList{QStringLiteral("commit a"), events::pendingDeletionsChanged}));
    // A full wait after commitNow: if the timer were still armed, it would fire in this step.
    m_calls.advance(6s);
    EXPECT_TRUE(takeLog().isEmpty()) << "committed twice";

    m_deletion.schedule(QStringLiteral("삭제"), {}, {QStringLiteral("c2")}, {},
                        commitLogging(QStringLiteral("b")));
    takeLog();
    // aboutToQuit is a private signal: only the meta-object can emit it from here.
    ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit"));
    EXPECT_EQ(takeLog(), (QStringList{QStringLiteral("commit b"), events::pendingDeletionsChanged}));
}

TEST_F(UndoableDeletionTest, CommitThatSchedulesANewDeletionKeepsIt)
{
    // The commit of m1 schedules m2 while it is still running. The old deletion's state has to be
    // cleared before its commit is called; clearing it afterwards would wipe out the new one.
    m_deletion.schedule(QStringLiteral("첫째"), {QStringLiteral("m1")}, {}, {}, [this] {
        EXPECT_FALSE(m_deletion.isPending()) << "fields not cleared before the commit ran";
        m_deletion.schedule(QStringLiteral("둘째"), {QStringLiteral("m2")}, {}, {},
                            commitLogging(QStringLiteral("second")));
    });
    m_calls.advance(6s);
    ASSERT_TRUE(m_deletion.isPending());
    EXPECT_EQ(m_deletion.message(), QStringLiteral("둘째"));
    EXPECT_EQ(m_deletion.hiddenMemoIds(), QSet<QString>{QStringLiteral("m2")});
    takeLog();
    m_calls.advance(6s);
    EXPECT_EQ(takeLog(), (QStringList{QStringLiteral("commit second"), events::pendingDeletionsChanged}));
}

TEST_F(UndoableDeletionTest, ANewDeletionAlsoCommitsOneScheduledByTheCommitItRan)
{
    // Scheduling the third commits the first, whose commit schedules m2 while the third is still
    // on its way in. m2 must then be committed as well, or the third would take its place and m2's
    // commit would be lost.
    m_deletion.schedule(QStringLiteral("첫째"), {QStringLiteral("m1")}, {}, {}, [this] {
        m_log << QStringLiteral("commit a");
        m_deletion.schedule(QStringLiteral("따라온"), {QStringLiteral("m2")}, {}, {},
                            commitLogging(QStringLiteral("follow-up")));
    });
    m_calls.advance(1s);
    takeLog();
    m_deletion.schedule(QStringLiteral("셋째"), {}, {QStringLiteral("c1")}, {},
                        commitLogging(QStringLiteral("third")));
    const QStringList log = takeLog();
    EXPECT_EQ(log.mid(0, 2), (QStringList{QStringLiteral("commit a"), QStringLiteral("commit follow-up")}));
    EXPECT_EQ(m_deletion.message(), QStringLiteral("셋째"));
    EXPECT_EQ(m_calls.waitingCount(), 1) << "the follow-up's wait is still running";
    m_calls.advance(6s);
    EXPECT_EQ(takeLog(), (QStringList{QStringLiteral("commit third"), events::pendingDeletionsChanged}));
}

} // namespace
} // namespace quorlin::app
