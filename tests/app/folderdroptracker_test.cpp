#include "app/folderdroptracker.h"

#include "app/notefolderstore.h"
#include "capture/notedrag.h"
#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "storage/sourcefixture.h"
#include "support/eventpolls.h"

#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace quorlin::test {
namespace {

using app::FolderDropTracker;
using app::FolderTreeDropDelegate;
using capture::NoteDrag;
using Target = FolderDropTracker::Target;

Target folderTarget(const QString &path)
{
    return Target{path};
}

// A tree as the library lays it out: A expanded around its collapsed subfolder A/B and its
// expanded subfolder A/C (which holds memo rows), and a collapsed top-level D below.
void registerTree(FolderDropTracker &tracker)
{
    tracker.setFrame(QStringLiteral("A"), QRectF(0, 0, 200, 300));
    tracker.setFrame(QStringLiteral("A/B"), QRectF(12, 40, 180, 40));
    tracker.setFrame(QStringLiteral("A/C"), QRectF(12, 90, 180, 100));
    tracker.setFrame(QStringLiteral("D"), QRectF(0, 310, 200, 40));
}

TEST(FolderDropTrackerTest, TheSmallestFrameUnderThePointWins)
{
    FolderDropTracker tracker;
    registerTree(tracker);
    struct Case {
        QPointF point;
        std::optional<QString> folder;
    };
    const QList<Case> cases = {
        {{20, 50}, QStringLiteral("A/B")},  // a collapsed subfolder's header inside A
        {{20, 150}, QStringLiteral("A/C")}, // a memo row inside the expanded A/C
        {{5, 5}, QStringLiteral("A")},
        {{0, 0}, QStringLiteral("A")},      // left and top edges are inside
        {{12, 40}, QStringLiteral("A/B")},
        {{200, 10}, std::nullopt},          // the right edge is outside
        {{10, 300}, std::nullopt},          // so is the bottom one
        {{10, 320}, QStringLiteral("D")},
        {{10, 500}, std::nullopt},          // the free space below
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(c.point.x()).arg(c.point.y()).toStdString());
        const auto found = tracker.folderAt(c.point);
        EXPECT_EQ(found ? std::optional<QString>(found->first) : std::nullopt, c.folder);
    }

    // A collapsed parent takes its sections' frames away; the point then falls to A.
    tracker.removeFrame(QStringLiteral("A/B"));
    EXPECT_EQ(tracker.folderAt({20, 50})->first, QStringLiteral("A"));
    // Equal areas: the frame met first stays, also after it moved in place.
    tracker.setFrame(QStringLiteral("X"), QRectF(400, 0, 10, 10));
    tracker.setFrame(QStringLiteral("Y"), QRectF(400, 0, 10, 10));
    tracker.setFrame(QStringLiteral("X"), QRectF(401, 0, 10, 10));
    EXPECT_EQ(tracker.folderAt({405, 5})->first, QStringLiteral("X"));
}

TEST(FolderDropTrackerTest, NoHoverCountsForAWhileAfterADrop)
{
    auto now = std::chrono::steady_clock::time_point(std::chrono::hours(1));
    FolderDropTracker tracker([&now] { return now; });
    QSignalSpy changes(&tracker, &FolderDropTracker::targetChanged);

    tracker.hover(folderTarget(QStringLiteral("A")));
    tracker.hover(folderTarget(QStringLiteral("A")));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(tracker.isTarget(QStringLiteral("A")));
    tracker.hover(Target{});
    EXPECT_EQ(tracker.target(), Target{});
    EXPECT_FALSE(tracker.isTarget(QStringLiteral("A")));

    tracker.endDrop();
    EXPECT_EQ(tracker.target(), std::nullopt);
    now += std::chrono::milliseconds(599);
    tracker.hover(folderTarget(QStringLiteral("B")));
    EXPECT_EQ(tracker.target(), std::nullopt);
    now += std::chrono::milliseconds(1);
    tracker.hover(folderTarget(QStringLiteral("B")));
    EXPECT_TRUE(tracker.isTarget(QStringLiteral("B")));
    // Leaving clears at once, quiet period or not.
    tracker.endDrop();
    tracker.clear();
    EXPECT_EQ(tracker.target(), std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_EQ(tracker.target(), std::nullopt);
}

// The real store and repository over a temp notes folder and database.
class FolderTreeDropTest : public SourceFixture {
protected:
    void SetUp() override
    {
        SourceFixture::SetUp();
        QObject::connect(&platform::EventBus::instance(), &platform::EventBus::posted, &m_context,
                         [this](const QString &name, const QVariantMap &userInfo) {
                             m_events.append(name);
                             m_userInfos.append(userInfo);
                         });
        for (const char *path : {"A/B/C", "B", "D"})
            ASSERT_TRUE(QDir(locations().notesDirectory()).mkpath(QString::fromUtf8(path)));
        m_store = std::make_unique<app::NoteFolderStore>(*m_repository);
        m_store->reload(false);
        registerTree(m_tracker);
    }
    void TearDown() override
    {
        // What the drops posted is delivered here, not to the next test's listeners.
        QCoreApplication::processEvents();
        m_store.reset();
        SourceFixture::TearDown();
    }
    // Delivers what was posted and returns the names; their user infos go to m_takenInfos.
    QStringList takeEvents()
    {
        QCoreApplication::processEvents();
        m_takenInfos = std::exchange(m_userInfos, {});
        return std::exchange(m_events, {});
    }
    storage::Source memoIn(const std::optional<QString> &folder)
    {
        storage::Source source = makeSource(QStringLiteral("메모"));
        source.folder = folder;
        insert(source);
        return source;
    }

    QObject m_context;
    QStringList m_events;
    QList<QVariantMap> m_userInfos;
    QList<QVariantMap> m_takenInfos;
    // Waits for the store's move of the memo, on a worker, to be back.
    bool movedBack(const QString &id)
    {
        return processEventsUntil([&] { return !m_store->isMemoBusy(id); });
    }
    FolderDropTracker m_tracker;
    std::unique_ptr<app::NoteFolderStore> m_store;
};

TEST_F(FolderTreeDropTest, MemosLandInTheFolderUnderThePointerOrTheRoot)
{
    const storage::Source memo = memoIn(QStringLiteral("D"));
    FolderTreeDropDelegate delegate(m_tracker, std::nullopt, *m_store, *m_repository);
    const QString text = NoteDrag::Payload::memos({memo.id, QStringLiteral("NO-SUCH-ID")}).dragString();
    ASSERT_TRUE(delegate.validate(text));

    delegate.updated({20, 150});
    EXPECT_TRUE(m_tracker.isTarget(QStringLiteral("A/C")));
    EXPECT_TRUE(delegate.perform({20, 150}, text));
    ASSERT_TRUE(movedBack(memo.id));
    EXPECT_EQ(m_tracker.target(), std::nullopt);
    EXPECT_EQ(stored(memo.id)->folder, QStringLiteral("A/C"));

    // Within the quiet period nothing lights up, yet the drop still lands under the pointer.
    delegate.updated({20, 50});
    EXPECT_EQ(m_tracker.target(), std::nullopt);
    EXPECT_TRUE(delegate.perform({20, 50}, text));
    ASSERT_TRUE(movedBack(memo.id));
    EXPECT_EQ(stored(memo.id)->folder, QStringLiteral("A/B"));

    // Free space: the tree's root, the top level here.
    EXPECT_TRUE(delegate.perform({10, 500}, text));
    ASSERT_TRUE(movedBack(memo.id));
    EXPECT_EQ(stored(memo.id)->folder, std::nullopt);
    delegate.setRoot(QStringLiteral("D"));
    EXPECT_TRUE(delegate.perform({10, 500}, text));
    ASSERT_TRUE(movedBack(memo.id));
    EXPECT_EQ(stored(memo.id)->folder, QStringLiteral("D"));
}

TEST_F(FolderTreeDropTest, FoldersMoveOnlyWhereSomethingChanges)
{
    m_store->toggle(QStringLiteral("A/B"));
    m_store->toggle(QStringLiteral("A/B/C"));
    const QString folderText = NoteDrag::Payload::folder(QStringLiteral("A/B")).dragString();
    struct Case {
        const char *name;
        std::optional<QString> root;
        QPointF point;
    };
    // Onto its parent, itself, its own subfolder, and the free space of a tree rooted at its parent.
    const QList<Case> still = {
        {"parent", std::nullopt, {5, 5}},
        {"itself", std::nullopt, {20, 50}},
        {"subfolder", std::nullopt, {20, 50}},
        {"free space of A", QStringLiteral("A"), {10, 500}},
    };
    m_tracker.setFrame(QStringLiteral("A/B/C"), QRectF(24, 60, 100, 10));
    for (const Case &c : still) {
        SCOPED_TRACE(c.name);
        FolderTreeDropDelegate delegate(m_tracker, c.root, *m_store, *m_repository);
        const QPointF point = QString::fromUtf8(c.name) == QStringLiteral("subfolder") ? QPointF(30, 65) : c.point;
        takeEvents();
        EXPECT_TRUE(delegate.perform(point, folderText));
        EXPECT_TRUE(m_store->folders().contains(QStringLiteral("A/B")));
        EXPECT_EQ(m_store->lastError(), std::nullopt);
        EXPECT_TRUE(takeEvents().isEmpty());
    }

    // The free space of a tree at the top level: to the top level, under a free name (B exists),
    // its expanded state and that of its subfolders carried along.
    FolderTreeDropDelegate delegate(m_tracker, std::nullopt, *m_store, *m_repository);
    takeEvents();
    EXPECT_TRUE(delegate.perform({10, 500}, folderText));
    ASSERT_TRUE(processEventsUntil([&] { return m_store->busyFolders().isEmpty(); }));
    EXPECT_TRUE(m_store->folders().contains(QStringLiteral("B 2/C")));
    EXPECT_FALSE(m_store->folders().contains(QStringLiteral("A/B")));
    EXPECT_TRUE(m_store->expanded().contains(QStringLiteral("B 2")));
    EXPECT_TRUE(m_store->expanded().contains(QStringLiteral("B 2/C")));
    const QStringList posted = takeEvents();
    ASSERT_TRUE(posted.contains(events::noteFolderMoved));
    const QVariantMap moved = m_takenInfos.at(posted.indexOf(events::noteFolderMoved));
    EXPECT_EQ(moved.value(QStringLiteral("from")).toString(), QStringLiteral("A/B"));
    EXPECT_EQ(moved.value(QStringLiteral("to")).toString(), QStringLiteral("B 2"));
}

TEST_F(FolderTreeDropTest, ForeignAndCraftedTextsAreRefusedAndOtherPayloadsMoveNothing)
{
    const storage::Source memo = memoIn(std::nullopt);
    FolderTreeDropDelegate delegate(m_tracker, std::nullopt, *m_store, *m_repository);
    const QStringList refused = {
        QStringLiteral("hello"),
        QStringLiteral("quorlin-folder:../x"),
        QStringLiteral("quorlin-folder:/etc"),
        QStringLiteral("quorlin-folder:A/../../x"),
        QStringLiteral("quorlin-folder:Nowhere"),
        QStringLiteral("/home/user/file.md"),
        QStringLiteral("quorlin-promo:x"),
    };
    for (const QString &text : refused) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_FALSE(delegate.validate(text));
        EXPECT_FALSE(delegate.perform({5, 5}, text));
    }
    const QStringList ignored = {NoteDrag::Payload::conversation(QStringLiteral("c1")).dragString(),
                                 NoteDrag::Payload::wiki(QStringLiteral("w1")).dragString()};
    for (const QString &text : ignored) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_TRUE(delegate.validate(text));
        EXPECT_TRUE(delegate.perform({5, 5}, text));
    }
    // Memos are taken by the ids the drag carries; the move finds none stored and moves nothing.
    const QString unknown = QStringLiteral("quorlin-memos:NO-SUCH-ID");
    EXPECT_TRUE(delegate.validate(unknown));
    EXPECT_TRUE(delegate.perform({5, 5}, unknown));
    ASSERT_TRUE(movedBack(QStringLiteral("NO-SUCH-ID")));
    EXPECT_FALSE(m_store->lastError().has_value());
    EXPECT_EQ(stored(memo.id)->folder, std::nullopt);
    QStringList folders = m_store->folders();
    EXPECT_EQ(folders, (QStringList{"A", "A/B", "A/B/C", "B", "D"}));
}

} // namespace
} // namespace quorlin::test
