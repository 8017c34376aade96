/*
 * Exercises saving a workspace to a SessionSnapshot and restoring one, with real windows and
 * drafts and fake screen windows. A snapshot takes its window order and frames from the screen
 * window list. Restore turns stored routes into live ones through a resolver, replaces the
 * windows, and leaves behind two lists: window ids still to reopen and frames waiting for their
 * screen windows. The later tests feed it damaged sessions and check that pane ownership stays
 * consistent and that compose tabs end up in the main window. The tests share the fixture's
 * workspace and one draft store, which must be attached before any snapshot or restore.
 */
#include "capture/composerdrafts.h"
#include "sessionfixtures.h"
#include "windowfixtures.h"
#include "workspacefixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace quorlin::workspace {
namespace {

using test::chatTab;
using test::chatTabState;
using test::groupOf;
using test::singlePaneWindow;
using test::strip;

// The workspace's snapshot and restore, with drafts of its own.
class SessionTest : public test::WorkspaceFixture {
protected:
    // Runs the base setup first, since the drafts are attached to the workspace it creates. One
    // test calls this again for each of its cases: the workspace is then replaced by a new one,
    // while m_drafts stays the same object and is attached to the new workspace.
    void SetUp() override
    {
        WorkspaceFixture::SetUp();
        m_workspace->setComposerDrafts(m_drafts);
    }

    // Stored routes resolved without records: chats and composers resolve, memos never do.
    WindowTabs::RouteResolver resolver() const
    {
        // The path is copied into the lambda, so the resolver stays usable without reaching back
        // into the fixture.
        const QString notes = m_notes.path();
        return [notes](const RouteRef &ref) { return ref.resolveWithoutRecords(notes); };
    }

    // Returns what Workspace::restore returns: the ids of restored windows that still need a
    // screen window. The main window is not among them, so an empty list can mean either that main
    // alone came back or that the snapshot was refused.
    QList<WindowId> restore(const SessionSnapshot &snapshot)
    {
        return m_workspace->restore(snapshot, resolver());
    }

    // The version keeps its default, which restore accepts, and the drafts start empty. Tests that
    // need another version or some drafts set them on the result.
    static SessionSnapshot snapshotOf(const QList<WindowState> &windows)
    {
        SessionSnapshot snapshot;
        snapshot.windows = windows;
        return snapshot;
    }

    // Separate from the workspace, so a test can look at the drafts directly after a restore.
    capture::ComposerDrafts m_drafts;
};

// A window's panes in order, each as its strip: what a restore must bring back.
std::string shown(const WindowTabs *window)
{
    // A missing window gives a text of its own, so a comparison fails with a readable difference
    // instead of a null dereference.
    if (!window)
        return "(none)";
    // Each pane's strip ends in a bar and the active tab stands in brackets. A window with one
    // pane and one tab reads "[one]|"; one with a second pane holding B and an active C ends in
    // "B[C]|".
    std::string out;
    const QList<PaneId> leaves = window->tree().leaves();
    for (const PaneId &leaf : leaves)
        out += strip(*window->paneTabs(leaf)) + "|";
    return out;
}

// Four windows take part: two on screen, one with a frame still pending, and the main window,
// which has no screen window at all. The first two must come in list order, the others after them
// in an order that does not depend on how they were added.
TEST_F(SessionTest, SnapshotListsWindowsFrontToBackWithTheirScreenFramesAndTheDrafts)
{
    const WindowId front = addWindow(groupOf({chatTab("F")}));
    const WindowId back = addWindow(groupOf({chatTab("B")}));
    const WindowId waiting = addWindow(groupOf({chatTab("W")}));
    auto frontScreen = std::make_shared<test::FakeScreenWindow>(QRectF(10, 20, 800, 600));
    auto backScreen = std::make_shared<test::FakeScreenWindow>(QRectF(30, 40, 700, 500));
    m_workspace->setScreenWindow(front, frontScreen);
    m_workspace->setScreenWindow(back, backScreen);
    // This list alone decides front to back. The lambda reads the two screen pointers by
    // reference, so both must outlive the snapshot call.
    m_workspace->setScreenWindowList(
        [&] { return QList<const ScreenWindow *>{frontScreen.get(), backScreen.get()}; });
    // A frame still waiting for its window is not what the window has.
    m_workspace->setPendingFrames({{waiting, QRectF(1, 2, 3, 4)}});
    QFile attachment(QDir(m_notes.path()).filePath(QStringLiteral("scan.png")));
    ASSERT_TRUE(attachment.open(QIODevice::WriteOnly));
    attachment.close();
    m_drafts.setText(QStringLiteral("memo"), QStringLiteral("회의 메모"));
    // Whitespace without attachments does not count as content, so this draft is missing from the
    // snapshot. The next one is just as blank but has an attachment, which is enough to keep it,
    // with its text left as the bare newline.
    m_drafts.setText(QStringLiteral("blank"), QStringLiteral(" \n\t "));
    m_drafts.setText(QStringLiteral("file"), QStringLiteral("\n"));
    m_drafts.setAttachments(QStringLiteral("file"), {QUrl::fromLocalFile(attachment.fileName())});

    const SessionSnapshot snapshot = m_workspace->snapshot();

    EXPECT_EQ(snapshot.version, 1);
    ASSERT_EQ(snapshot.windows.size(), 4);
    // The front window is compared as a whole, which covers its layout, panes and tabs. For the
    // other windows the id and the frame are enough to prove the order.
    EXPECT_EQ(snapshot.windows[0],
              m_workspace->window(front)->windowState(front.raw, QRectF(10, 20, 800, 600)));
    EXPECT_EQ(snapshot.windows[1].id, back.raw);
    EXPECT_EQ(snapshot.windows[1].frame, QRectF(30, 40, 700, 500));
    // Off screen: by id text, without frames.
    QList<WindowId> rest{WindowId::main(), waiting};
    // Fresh ids differ from run to run, so whether main comes before the waiting window is not
    // known in advance. The test sorts by the same key to get the expected order.
    std::sort(rest.begin(), rest.end(),
              [](const WindowId &a, const WindowId &b) { return a.text() < b.text(); });
    EXPECT_EQ(snapshot.windows[2].id, rest[0].raw);
    EXPECT_EQ(snapshot.windows[3].id, rest[1].raw);
    EXPECT_FALSE(snapshot.windows[2].frame);
    EXPECT_FALSE(snapshot.windows[3].frame);
    // Comparing the whole map also proves that the blank draft was left out. The attachment is
    // stored as a local file path, not as the URL it was set with.
    EXPECT_EQ(snapshot.drafts,
              (QMap<QString, SessionSnapshot::DraftState>{
                  {QStringLiteral("memo"), {QStringLiteral("회의 메모"), {}, false}},
                  {QStringLiteral("file"), {QStringLiteral("\n"), {attachment.fileName()}, false}}}));
}

// The snapshot is well formed apart from its version, so nothing else can be the reason for
// refusing it. The refusal has to come before windows or drafts are touched, or a session would be
// half replaced.
TEST_F(SessionTest, AnotherVersionChangesNothing)
{
    // The address is kept because a successful restore puts a new object in place of the main
    // window. An equal address shows that the window was not rebuilt, even with the same contents.
    const WindowTabs *before = &mainWindow();
    SessionSnapshot snapshot = snapshotOf({singlePaneWindow(WindowId::main().raw, {chatTabState("A")})});
    snapshot.version = 2;
    snapshot.drafts.insert(QStringLiteral("k"), {QStringLiteral("text"), {}, false});
    // Discards the changes counted so far, so the zero expected below speaks for the restore
    // alone.
    takeChanges();

    EXPECT_TRUE(restore(snapshot).isEmpty());

    EXPECT_EQ(&mainWindow(), before);
    EXPECT_EQ(m_workspace->windows().size(), 1);
    EXPECT_FALSE(m_drafts.hasContent(QStringLiteral("k")));
    EXPECT_EQ(takeChanges(), 0);
}

// Restores of well-formed sessions: which window becomes the main one, what is left to reopen,
// which frames wait.
TEST_F(SessionTest, RestoreRebuildsTheWindowsAndLeavesTheRestToReopen)
{
    const QUuid torn1 = QUuid::createUuid(), torn2 = QUuid::createUuid();
    const QRectF f1(10, 10, 800, 600), f2(50, 60, 700, 500), fMain(0, 0, 1400, 900);
    // reopen is expected in saved order and without the main window. frames is keyed by the id a
    // window has after the restore. In the first case no saved window is main, so torn1 takes that
    // role: f1 waits under main's id, and torn2 is the one window left to reopen.
    const struct Case {
        const char *name;
        QList<WindowState> windows;
        QList<WindowId> reopen;
        QHash<WindowId, QRectF> frames;
        std::string mainShows;
    } cases[] = {
        {"two torn windows and no main",
         {singlePaneWindow(torn1, {chatTabState("one")}, f1),
          singlePaneWindow(torn2, {chatTabState("two")}, f2)},
         {WindowId(torn2)},
         {{WindowId::main(), f1}, {WindowId(torn2), f2}},
         "[one]|"},
        {"main second",
         {singlePaneWindow(torn1, {chatTabState("one")}, f1),
          singlePaneWindow(WindowId::main().raw, {chatTabState("main")}, fMain)},
         {WindowId(torn1)},
         {{WindowId(torn1), f1}, {WindowId::main(), fMain}},
         "[main]|"},
        {"a window without a frame",
         {singlePaneWindow(WindowId::main().raw, {chatTabState("main")}, fMain),
          singlePaneWindow(torn2, {chatTabState("two")})},
         {WindowId(torn2)},
         {{WindowId::main(), fMain}},
         "[main]|"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // This destroys the previous case's workspace. The pointer, the spy and the ids below are
        // made anew in each round, so nothing refers to the old one.
        SetUp(); // a fresh start workspace for each case
        // A guarded pointer turns null when its object is destroyed, which lets the end of the
        // loop prove that the replaced window was not leaked.
        QPointer<WindowTabs> startWindow = &mainWindow();
        const PaneId startPane = startWindow->activePane();
        // A frame for a window that is in none of the cases. It must be gone afterwards, because
        // restore replaces the waiting frames instead of adding to them.
        m_workspace->setPendingFrames({{WindowId::create(), QRectF(9, 9, 9, 9)}});
        QSignalSpy reopenSpy(m_workspace.get(), &Workspace::pendingReopenChanged);

        const QList<WindowId> reopen = restore(snapshotOf(c.windows));

        EXPECT_EQ(reopen, c.reopen);
        EXPECT_EQ(m_workspace->pendingReopen(), c.reopen);
        EXPECT_EQ(reopenSpy.count(), 1);
        EXPECT_EQ(m_workspace->pendingFrames(), c.frames);
        EXPECT_EQ(m_workspace->windows().size(), c.windows.size());
        EXPECT_EQ(shown(m_workspace->window(WindowId::main())), c.mainShows);
        // Every pane belongs to its own window; the start window's pane is forgotten.
        EXPECT_FALSE(m_workspace->paneOwner().contains(startPane));
        // Checking each leaf's owner finds missing or wrong entries, but not leftover ones.
        // Counting the leaves and comparing with the size of the owner map finds those too.
        qsizetype leaves = 0;
        for (auto it = m_workspace->windows().cbegin(); it != m_workspace->windows().cend(); ++it) {
            for (const PaneId &leaf : it.value()->tree().leaves()) {
                EXPECT_EQ(m_workspace->paneOwner().value(leaf), it.key());
                ++leaves;
            }
        }
        EXPECT_EQ(m_workspace->paneOwner().size(), leaves);
        // No event loop runs here, so an object released with deleteLater would still exist.
        // Delivering the deferred deletes by hand finishes that before the pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(startWindow.isNull());

        // The main window's frame is taken once; the reopen list is written only on a change.
        const QList<WindowId> again = m_workspace->pendingReopen();
        // Setting an equal list must not emit the signal again, so the count stays at the one from
        // the restore.
        m_workspace->setPendingReopen(again);
        EXPECT_EQ(reopenSpy.count(), 1);
        const std::optional<QRectF> mainFrame = m_workspace->takePendingFrame(WindowId::main());
        EXPECT_EQ(mainFrame, c.frames.contains(WindowId::main())
                                 ? std::optional<QRectF>(c.frames.value(WindowId::main()))
                                 : std::nullopt);
        EXPECT_FALSE(m_workspace->takePendingFrame(WindowId::main()));
    }
}

// The snapshot goes through its encoded form and into a second workspace, so the comparison covers
// what the encoding carries and not objects the two might share. The first workspace stays alive
// to be compared against.
TEST_F(SessionTest, SnapshotAndRestoreRoundTripThroughTheFile)
{
    WindowTabs &main = mainWindow();
    // The second pane gets B and C with index 1 active, so a restore that lost the pane order or
    // the active tab would show up in the strips.
    ASSERT_TRUE(m_workspace->splitPane(main.activePane(), SplitEdge::bottom,
                                       groupOf({chatTab("B"), chatTab("C")}, 1)));
    const WindowId torn = addWindow(groupOf({chatTab("T")}));
    auto screen = std::make_shared<test::FakeScreenWindow>(QRectF(200, 100, 640, 480));
    m_workspace->setScreenWindow(torn, screen);
    m_workspace->setScreenWindowList([&] { return QList<const ScreenWindow *>{screen.get()}; });
    m_drafts.setText(QStringLiteral("draft"), QStringLiteral("초안"));
    const SessionSnapshot saved = m_workspace->snapshot();
    const auto decoded = SessionSnapshot::decode(*saved.encoded());
    ASSERT_TRUE(decoded);

    Workspace restored(m_notes.path());
    capture::ComposerDrafts drafts;
    restored.setComposerDrafts(drafts);
    EXPECT_EQ(restored.restore(*decoded, resolver()), QList<WindowId>{torn});

    EXPECT_EQ(shown(restored.window(WindowId::main())), shown(&main));
    EXPECT_EQ(shown(restored.window(torn)), "[T]|");
    // Main had no screen window when the snapshot was taken, so it was saved without a frame and
    // has none waiting.
    EXPECT_EQ(restored.pendingFrames(), (QHash<WindowId, QRectF>{{torn, QRectF(200, 100, 640, 480)}}));
    EXPECT_EQ(drafts.draft(QStringLiteral("draft")).text, "초안");
    // Saved again before any screen window exists: the same windows, none with a frame.
    SessionSnapshot expected = saved;
    // The restored frames are merely pending, and pending frames do not go into a snapshot. The
    // expected copy therefore loses the frames it was saved with.
    for (WindowState &window : expected.windows)
        window.frame.reset();
    // With no screen windows all windows fall under the rule for those off screen, which is order
    // by id text. The torn window came first in the saved copy because it was on screen, so the
    // list has to be sorted again.
    std::sort(expected.windows.begin(), expected.windows.end(),
              [](const WindowState &a, const WindowState &b) {
                  return WindowId(a.id).text() < WindowId(b.id).text();
              });
    EXPECT_EQ(restored.snapshot(), expected);
}

// A window that cannot be rebuilt used to take its compose tabs along, and with no window left
// the drafts were not restored either.
TEST_F(SessionTest, ComposeTabsOfDroppedWindowsMoveToTheMainWindow)
{
    // The fields are the id, the route, the back stack and the title. The back stack is filled so
    // the test can tell whether a rescued tab keeps its history.
    const TabState compose{QUuid::createUuid(), RouteRef(RouteRef::Kind::compose, "draft-1"),
                           {RouteRef(RouteRef::Kind::wiki, {})}, QStringLiteral("새 메모")};
    // The resolver finds no route for this kind, so the tab is dropped, and pane B is left with no
    // tab to show.
    const TabState gone{QUuid::createUuid(), RouteRef(RouteRef::Kind::source, "gone"), {},
                        QStringLiteral("메모")};
    const QUuid paneA = QUuid::createUuid(), paneB = QUuid::createUuid();
    // Pane B shows nothing that still exists, so the window cannot be rebuilt.
    const WindowState dropped{
        QUuid::createUuid(), QRectF(1, 2, 3, 4),
        PaneTree::Layout::split(SplitAxis::horizontal,
                                {PaneTree::Layout::leaf(PaneId(paneA)), PaneTree::Layout::leaf(PaneId(paneB))},
                                {0.5, 0.5}),
        {{paneA, {chatTabState("A"), compose}, compose.id}, {paneB, {gone}, gone.id}},
        paneA};
    SessionSnapshot snapshot = snapshotOf({singlePaneWindow(WindowId::main().raw, {chatTabState("main")}),
                                           dropped});
    snapshot.drafts.insert(QStringLiteral("draft-1"), {QStringLiteral("쓰던 글"), {}, true});

    // The dropped window is not offered for reopening, and main is not listed, so nothing remains.
    EXPECT_TRUE(restore(snapshot).isEmpty());

    ASSERT_EQ(m_workspace->windows().size(), 1);
    const PaneTabs &pane = *mainWindow().activePaneTabs();
    // The compose tab was active in its old pane but goes behind the existing tab without taking
    // over. The chat tab A from the same pane is not rescued: it has no unsent text to lose.
    EXPECT_EQ(strip(pane), "[main]새 메모");
    const AppTab &rescued = pane.group().tabs[1];
    EXPECT_EQ(rescued.id, compose.id);
    EXPECT_EQ(rescued.route, AppRoute::compose(QStringLiteral("draft-1")));
    EXPECT_EQ(rescued.backStack, QList<AppRoute>{AppRoute::wiki()});
    EXPECT_EQ(m_drafts.draft(QStringLiteral("draft-1")).text, "쓰던 글");
    EXPECT_TRUE(m_drafts.draft(QStringLiteral("draft-1")).quoteCleared);
    // A frame left for a dropped window would wait for a screen window that is never opened.
    EXPECT_FALSE(m_workspace->pendingFrames().contains(WindowId(dropped.id)));

    // A main window that already shows the draft gets no second tab for it.
    TabState shownAgain = compose;
    // The new id with the same draft tells the two tabs apart: the last check proves that main
    // kept its own and did not take the one from the dropped window.
    shownAgain.id = QUuid::createUuid();
    snapshot.windows[0] = singlePaneWindow(WindowId::main().raw, {chatTabState("main"), shownAgain});
    restore(snapshot);
    const TabGroup &group = mainWindow().activePaneTabs()->group();
    // Two tabs means the draft was recognised by its route. Comparing tab ids would have found
    // them different and added a third.
    ASSERT_EQ(group.tabs.size(), 2);
    EXPECT_EQ(group.tabs[1].id, shownAgain.id);
}

// A window that is rebuilt can still leave saved panes out: one that is not a leaf of its
// layout, or the earlier of two panes with one id. Their compose tabs used to go with them while
// the drafts stayed saved, shown by no tab.
TEST_F(SessionTest, ComposeTabsOfPanesLeftOutOfAKeptWindowMoveToTheMainWindow)
{
    const TabState compose{QUuid::createUuid(), RouteRef(RouteRef::Kind::compose, "draft-1"), {},
                           QStringLiteral("새 메모")};
    struct Case {
        const char *name;
        // Changes the saved window in place before the restore. The layout is left alone, so it
        // still names the single original pane whatever is added to the list.
        std::function<void(WindowState &)> addPane; // to a main window of one pane, "main"
        const char *expected;                        // the main window's pane afterwards
    };
    const Case cases[] = {
        {"a pane that is not a leaf of the layout",
         [&](WindowState &window) {
             // The new pane has an id that the layout does not mention, so it is left out. Its
             // chat tab goes with it, and the compose tab joins the main pane.
             window.panes.append({QUuid::createUuid(), {chatTabState("off"), compose}, compose.id});
         },
         "[main]새 메모"},
        {"an earlier pane of a repeated id",
         [&](WindowState &window) {
             // Of two panes with one id the later one counts. Here that is the original, so the
             // added pane is left out and its compose tab has to be rescued.
             window.panes.prepend({window.panes.first().id, {compose}, compose.id});
         },
         "[main]새 메모"},
        {"a pane of a repeated id that is kept",
         [&](WindowState &window) {
             // Now the added pane is the later one and replaces the original, so the tab "main" is
             // gone. The compose tab is already in place and active, and it must not be added a
             // second time.
             window.panes.append({window.panes.first().id, {chatTabState("later"), compose}, compose.id});
         },
         "later[새 메모]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WindowState main = singlePaneWindow(WindowId::main().raw, {chatTabState("main")});
        c.addPane(main);
        SessionSnapshot snapshot = snapshotOf({main});
        snapshot.drafts.insert(QStringLiteral("draft-1"), {QStringLiteral("쓰던 글"), {}, false});

        EXPECT_TRUE(restore(snapshot).isEmpty());

        ASSERT_EQ(m_workspace->windows().size(), 1);
        const PaneTabs &pane = *mainWindow().activePaneTabs();
        EXPECT_EQ(strip(pane), c.expected);
        // In each of the three cases the compose tab ends up last and keeps its saved id, whether
        // it was moved or stayed in its pane.
        EXPECT_EQ(pane.group().tabs.last().id, compose.id);
        EXPECT_EQ(m_drafts.draft(QStringLiteral("draft-1")).text, "쓰던 글");
    }
}

// Two saved windows with one id, or sharing a pane, would leave panes owned by the wrong window.
TEST_F(SessionTest, RepeatedWindowOrPaneIdsDropTheLaterWindow)
{
    const QUuid torn = QUuid::createUuid();
    WindowState sharesPane = singlePaneWindow(QUuid::createUuid(), {chatTabState("shares")});
    const WindowState first = singlePaneWindow(torn, {chatTabState("first")});
    // Layout, pane id and active pane are copied together. That leaves the window consistent in
    // itself, so the pane it shares with the first window is the sole reason to drop it.
    sharesPane.layout = first.layout;
    sharesPane.panes.first().id = first.panes.first().id;
    sharesPane.activePane = first.activePane;

    // Four windows go in: main, the first torn one, one with the same window id, and one with the
    // same pane. The last two are dropped, which leaves two windows and one to reopen.
    const QList<WindowId> reopen = restore(snapshotOf(
        {singlePaneWindow(WindowId::main().raw, {chatTabState("main")}), first,
         singlePaneWindow(torn, {chatTabState("again")}), sharesPane}));

    EXPECT_EQ(reopen, QList<WindowId>{WindowId(torn)});
    EXPECT_EQ(m_workspace->windows().size(), 2);
    EXPECT_EQ(shown(m_workspace->window(WindowId(torn))), "[first]|");
    // Had the window sharing this pane been adopted, its id could have overwritten the owner here,
    // and later moves would look for the pane in the wrong window.
    EXPECT_EQ(m_workspace->paneOwner().value(PaneId(first.panes.first().id)), WindowId(torn));
}

} // namespace
} // namespace quorlin::workspace
