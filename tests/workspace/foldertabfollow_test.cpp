/*
 * Checks that tabs open on a folder follow it when it moves, and fall back to all memos when it
 * disappears. Tests post events on the real bus; FolderTabFollow then rewrites routes in the pane
 * and asks a callback for the current folder list. The fixture's folders and writes are captured
 * by the callbacks, so a test sets folders before posting and reads writes afterwards.
 */
#include "workspace/foldertabfollow.h"

#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "workspace/panetabs.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace quorlin::workspace {
namespace {

AppTab folderTab(const QString &path)
{
    return AppTab(AppRoute::memories(LibraryItem::folder(path)));
}

// One pane with tabs on folders a, a/b, ab and a/x, and tabs that are never folder tabs; the
// folder list and the pane's writes as the test sees them, through the real event bus.
class FolderTabFollowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QList<AppTab> tabs{folderTab(QStringLiteral("a")),  AppTab(AppRoute::convos()),
                           folderTab(QStringLiteral("ab")), AppTab(AppRoute::memories(LibraryItem::today())),
                           AppTab(AppRoute::chat(QStringLiteral("C"))), AppTab(AppRoute::convos())};
        tabs[1].pushRoute(AppRoute::memories(LibraryItem::folder(QStringLiteral("a/b"))));
        // pushRoute keeps the caption of the first route, so the folder's own caption is set by
        // hand.
        tabs[1].title = QStringLiteral("b");
        pane = std::make_unique<PaneTabs>(TabGroup(tabs, tabs[2].id));
        pane->setOnChange([this] { ++writes; });
        follow = std::make_unique<FolderTabFollow>(*pane, [this] { return folders; });
    }

    void post(const QString &name, const QVariantMap &userInfo = {})
    {
        platform::EventBus::instance().post(name, userInfo);
        // The bus delivers, then the stored-change adapter passes the notice on.
        QCoreApplication::processEvents();
        // Both rounds are needed before a test may look at the pane; after one, the notice may
        // still be queued.
        QCoreApplication::processEvents();
    }
    QStringList titles() const
    {
        QStringList result;
        for (const AppTab &tab : pane->group().tabs)
            result.append(tab.title);
        return result;
    }
    // Returns the item's full id, such as "folder:a" or "all", not the bare path. Routes without a
    // library item give an empty string.
    QString pathAt(int index) const
    {
        const LibraryItem *item = pane->group().tabs[index].route.libraryItem();
        return item ? item->id() : QString();
    }

    QStringList folders;
    int writes = 0;
    std::unique_ptr<PaneTabs> pane;
    // Declared last so that it is destroyed first, while the pane it was built on and the folder
    // list its callback reads still exist.
    std::unique_ptr<FolderTabFollow> follow;
};

TEST_F(FolderTabFollowTest, AMoveRetargetsTheFolderAndWhatIsBelowIt)
{
    const QList<AppRoute> backStack = pane->group().tabs[1].backStack;
    // Moving a to c/z turns a/b into c/z/b. The folder ab merely starts with the same letter and
    // is not below a, so it stays. Two tabs change, hence two writes.
    post(events::noteFolderMoved, {{QStringLiteral("from"), QStringLiteral("a")},
                                   {QStringLiteral("to"), QStringLiteral("c/z")}});
    EXPECT_EQ(pathAt(0), QStringLiteral("folder:c/z"));
    EXPECT_EQ(pathAt(1), QStringLiteral("folder:c/z/b"));
    EXPECT_EQ(pathAt(2), QStringLiteral("folder:ab"));
    EXPECT_EQ(titles().mid(0, 3), (QStringList{"z", "b", "ab"}));
    EXPECT_EQ(writes, 2);
    // Only the current route is retargeted; the back stack and the active tab stay as they were.
    EXPECT_EQ(pane->group().tabs[1].backStack, backStack);
    EXPECT_EQ(pane->group().activeId, pane->group().tabs[2].id);

    // The notice that follows finds the new paths and leaves them alone.
    folders = {QStringLiteral("c"), QStringLiteral("c/z"), QStringLiteral("c/z/b"), QStringLiteral("ab")};
    post(events::noteFoldersChanged);
    EXPECT_EQ(writes, 2);
}

TEST_F(FolderTabFollowTest, IncompleteOrUnchangedMovesChangeNothing)
{
    // In order: no target, no origin, a target that is not text, a target equal to the origin, and
    // an empty origin. Each must be ignored without a write.
    const QVariantMap notices[] = {
        {{QStringLiteral("from"), QStringLiteral("a")}},
        {{QStringLiteral("to"), QStringLiteral("z")}},
        {{QStringLiteral("from"), QStringLiteral("a")}, {QStringLiteral("to"), 7}},
        {{QStringLiteral("from"), QStringLiteral("a")}, {QStringLiteral("to"), QStringLiteral("a")}},
        {{QStringLiteral("from"), QStringLiteral("")}, {QStringLiteral("to"), QStringLiteral("z")}},
    };
    for (const QVariantMap &notice : notices)
        post(events::noteFolderMoved, notice);
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(pathAt(0), QStringLiteral("folder:a"));
}

TEST_F(FolderTabFollowTest, VanishedFoldersFallBackToAllMemos)
{
    folders = {QStringLiteral("ab")};
    post(events::noteFoldersChanged);
    EXPECT_EQ(pathAt(0), QStringLiteral("all"));
    EXPECT_EQ(pathAt(1), QStringLiteral("all"));
    EXPECT_EQ(pathAt(2), QStringLiteral("folder:ab"));
    EXPECT_EQ(titles(), (QStringList{"전체 메모", "전체 메모", "ab", "오늘", "대화", "전체 대화"}));
    // The folder a/b goes along with a, as neither is in the list. The rewritten tabs get new
    // captions and the other four keep theirs.
    EXPECT_EQ(writes, 2);

    folders.clear();
    post(events::noteFoldersChanged);
    EXPECT_EQ(pathAt(2), QStringLiteral("all"));
    // The first two tabs no longer show a folder, so only the tab on ab adds a write.
    EXPECT_EQ(writes, 3);

    // A pane that is gone is left alone.
    pane.reset();
    // The follower outlives the pane here, so it has to notice that the pane is gone before it
    // handles the event.
    post(events::noteFoldersChanged);
}

} // namespace
} // namespace quorlin::workspace
