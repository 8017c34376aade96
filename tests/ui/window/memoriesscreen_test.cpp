/*
 * Follows the memories route from a ScreenContext to a live widget. The factory hands out a
 * recording stub while the context has no services and the real library once it has them, so that
 * one field decides what a test gets. Memos go straight into the database before the screen is
 * built, and the library then loads them in the background. A test therefore has to pump events
 * until the model stops loading before it reads rows or selects. The last test carries on from a
 * selected memo through the promotion sheet to the end of selecting.
 */
#include "platform/workpool.h"
#include "ui/window/screens/memoriesscreen.h"

#include "app/appstatefixture.h"
#include "app/undoabledeletion.h"
#include "storage/wikirepository.h"
#include "support/eventpolls.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/library/libraryselection.h"
#include "ui/library/memoriesview.h"
#include "ui/library/selectionbar.h"
#include "ui/window/screens/recordingstubscreen.h"
#include "ui/window/routing/screenfactory.h"
#include "ui/window/routing/screenservices.h"
#include "ui/wiki/promotionsheetdialog.h"

#include <QPointer>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace quorlin::ui::window {
namespace {

using workspace::AppRoute;
using workspace::LibraryItem;

class MemoriesScreenTest : public app::test::AppStateFixture {
protected:
    void TearDown() override
    {
        // Drain the pool before the base class tears down: a background read still running could
        // otherwise use state that is already going away.
        platform::workPool().waitForDone();
        AppStateFixture::TearDown();
    }
    storage::Source storeMemo(const QString &id, const QString &title)
    {
        storage::Source memo;
        memo.id = id;
        memo.title = title;
        memo.topics = QStringLiteral(R"(["여행"])");
        memo.processingStatus = storage::ProcessingStatus::completed;
        memo.capturedAt = QDateTime::currentDateTimeUtc();
        memo.createdAt = memo.capturedAt;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot be used
        // in a function that returns a memo. After a failed write the test goes on and fails again
        // later.
        EXPECT_TRUE(state().sourceRepository().dbQueue().write([&](storage::SqlConnection &db) { memo.save(db); }).ok());
        return memo;
    }
};

// Without the application (a pane tested alone) the factory gives every registered route its
// recording stub: no builder returns null, a bare label or a stub of its own.
TEST_F(MemoriesScreenTest, WithoutTheApplicationEveryRouteGetsTheFactorysStub)
{
    ScreenFactory factory;
    registerScreens(factory);
    storage::Source memo;
    memo.id = QStringLiteral("m1");
    storage::Wiki page;
    page.id = QStringLiteral("w1");
    // Routes with a payload carry a distinct id, so the comparison below covers the payload as
    // well as the kind.
    const QList<AppRoute> routes = {AppRoute::home(), AppRoute::compose(QStringLiteral("d1")),
                                    AppRoute::chat(QStringLiteral("c1")), AppRoute::convos(),
                                    AppRoute::memories(LibraryItem::all()), AppRoute::source(memo),
                                    AppRoute::wiki(), AppRoute::wikiDetail(page)};
    for (const AppRoute &route : routes) {
        SCOPED_TRACE(int(route.kind()));
        ASSERT_TRUE(factory.hasScreen(route.kind()));
        ScreenContext context;
        context.route = route;
        // Built with a null parent, so the unique_ptr is the sole owner.
        std::unique_ptr<QWidget> screen(factory.build(context, nullptr));
        auto *stub = qobject_cast<RecordingStubScreen *>(screen.get());
        ASSERT_NE(stub, nullptr);
        // The stub exposes the context it was built from, which shows that the factory passed the
        // route through unchanged.
        EXPECT_EQ(stub->context().route, route);
    }
}

TEST_F(MemoriesScreenTest, TheMemoriesRouteGetsTheLibraryWithoutHiddenMemos)
{
    storeMemo(QStringLiteral("m1"), QStringLiteral("여행 계획"));
    storeMemo(QStringLiteral("m2"), QStringLiteral("숨긴 메모"));
    // Another screen's deletion still waiting for its undo hides its memo here too.
    state().undoableDeletion().schedule(QStringLiteral("메모 1개를 삭제했어요"), {QStringLiteral("m2")}, {}, {}, [] {});
    ScreenFactory factory;
    registerScreens(factory);
    ScreenContext context;
    context.route = AppRoute::memories(LibraryItem::all());
    // The services must be in the context before build(), which picks the library or the stub from
    // them.
    context.services = std::make_shared<const ScreenServices>(makeScreenServices(state()));
    std::unique_ptr<QWidget> screen(factory.build(context, nullptr));
    auto *view = qobject_cast<library::MemoriesView *>(screen.get());
    ASSERT_NE(view, nullptr);
    view->resize(1000, 700);
    view->show();
    QCoreApplication::processEvents();
    // The library reads its memos off the GUI thread.
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return !view->model().isLoading(); }));
    // Both memos were stored, so m2 is missing because of the pending deletion, not because its
    // row is absent.
    EXPECT_EQ(view->model().visible().ids(), QStringList{"m1"});
    state().undoableDeletion().undo();

    // Without services the route keeps its stub.
    context.services = nullptr;
    // Same factory and same route as before; just the services differ.
    std::unique_ptr<QWidget> stub(factory.build(context, nullptr));
    EXPECT_NE(qobject_cast<RecordingStubScreen *>(stub.get()), nullptr);
}

TEST_F(MemoriesScreenTest, TheSelectionBarOpensThePromotionSheetAndAFinishedPromotionEndsSelecting)
{
    storeMemo(QStringLiteral("m1"), QStringLiteral("여행 계획"));
    ScreenContext context;
    context.route = AppRoute::memories(LibraryItem::all());
    context.services = std::make_shared<const ScreenServices>(makeScreenServices(state()));
    QWidget window;
    window.resize(1000, 700);
    QWidget *screen = buildMemoriesScreen(context);
    // The window now owns the screen and deletes it. Parenting before window.show() also means
    // that the screen appears with the window and needs no show() of its own.
    screen->setParent(&window);
    screen->resize(1000, 700);
    window.show();
    QCoreApplication::processEvents();
    auto *view = qobject_cast<library::MemoriesView *>(screen);
    ASSERT_NE(view, nullptr);
    // The memo must be loaded before it is selected and promoted.
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return !view->model().isLoading(); }));
    view->selection().begin();
    view->selection().toggleMemo(QStringLiteral("m1"));
    QTest::mouseClick(view->selectionBar()->promoteButton(), Qt::LeftButton);
    // The click is delivered synchronously, so the sheet already exists here. QPointer turns null
    // when the dialog is destroyed, which is how the test later sees that it has finished.
    QPointer<wiki::PromotionSheetDialog> dialog = window.findChild<wiki::PromotionSheetDialog *>();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    // The null check comes first because the dialog could be destroyed while events are processed.
    // Return is sent after computing ends, when the sheet has a result to confirm.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog && !dialog->model().isComputing(); }, 20000));
    QTest::keyClick(dialog.data(), Qt::Key_Return);
    // Waits for destruction, not just hiding; qWaitFor runs the event loop, so a deferred delete
    // is carried out too.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, 20000));
    EXPECT_FALSE(view->selection().isSelecting());
}

} // namespace
} // namespace quorlin::ui::window
