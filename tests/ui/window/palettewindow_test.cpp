// The command palette and find in pane inside a real main window: real repositories over a
// fresh database, the real event bus, real panes with text views.
#include "windowfixture.h"

#include "app/appstate.h"
#include "app/undoabledeletion.h"
#include "platform/appcommands.h"
#include "platform/eventnames.h"
#include "platform/settings.h"
#include "platform/startupprobe.h"
#include "storage/appdatabase.h"
#include "support/eventpolls.h"
#include "support/screenshots.h"
#include "ui/chat/chatview.h"
#include "ui/chat/messagebubbleview.h"
#include "ui/design/theme/appearance.h"
#include "ui/design/controls/quorlinsearchfield.h"
#include "ui/library/memoriesview.h"
#include "ui/editors/findscope.h"
#include "ui/palette/commandpaletteview.h"
#include "ui/palette/paletteindexstore.h"
#include "ui/palette/panefind.h"
#include "ui/palette/panefindbar.h"
#include "ui/palette/textviewfindtarget.h"
#include "ui/window/panes/panearea.h"
#include "ui/window/panes/panefindhost.h"
#include "ui/window/panes/paneview.h"
#include "ui/window/routing/routedcontent.h"
#include "ui/window/routing/routeopener.h"
#include "workspace/libraryitem.h"
#include "workspace/windowtabs.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quorlin::ui::window {
namespace {

using design::Appearance;
using design::AppearanceMode;
using workspace::AppRoute;

// Types text as key presses carrying it (QTest's key names cover ASCII only).
void type(QWidget *field, const QString &text)
{
    // One event per UTF-16 unit. Hangul syllables are one unit each; a character outside the basic
    // plane would arrive as two halves.
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void postFind(platform::AppCommands::FindAction action)
{
    // The event pass lets whatever the command sets off finish, so callers can check the result on
    // the next line.
    platform::AppCommands::instance().find(action);
    QCoreApplication::processEvents();
}

class PaletteWindowTest : public windowtest::WindowFixture {
protected:
    void SetUp() override
    {
        // Overriding SetUp replaces the fixture's own, so it has to be called here, before signing
        // in.
        WindowFixture::SetUp();
        signIn();
    }

    // Two wiki pages, three memos and two conversations, the newest last in each list.
    void seedLibrary()
    {
        // One base time for all rows, with i seconds added to each, gives every list a definite
        // order: w1 is one second newer than w0, whatever the speed of the machine.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        auto written = state().database().dbQueue().write([&](storage::SqlConnection &db) {
            const QList<std::pair<QString, QString>> pages = {
                {QStringLiteral("회의 방식"), QStringLiteral("회의를 짧게 하는 법")},
                {QStringLiteral("여행 계획"), QStringLiteral("봄 여행")}};
            for (int i = 0; i < pages.size(); ++i) {
                storage::Wiki page;
                page.id = QStringLiteral("w%1").arg(i);
                page.title = pages[i].first;
                page.topicSlug = page.id;
                page.summary = pages[i].second;
                page.memberCount = 3 + i;
                page.createdAt = page.updatedAt = now.addSecs(i);
                page.save(db);
            }
            // The word 회의 is placed on purpose: m0 has it in title and body, m1 nowhere, m2 only
            // in its body. The palette tests depend on this, so a changed text here changes their
            // expected rows.
            const QList<std::pair<QString, QString>> memos = {
                {QStringLiteral("3월 회의록"), QStringLiteral("# 안건\n예산 **회의** 정리")},
                {QStringLiteral("장보기"), QStringLiteral("우유, 빵")},
                {QStringLiteral("독서 메모"), QStringLiteral("회의적인 시선으로 읽은 책")}};
            for (int i = 0; i < memos.size(); ++i) {
                storage::Source memo;
                memo.id = QStringLiteral("m%1").arg(i);
                memo.type = i == 1 ? storage::SourceType::selectedText : storage::SourceType::note;
                memo.title = memos[i].first;
                memo.content = memos[i].second;
                if (i == 1)
                    memo.application = QStringLiteral("Firefox");
                memo.capturedAt = memo.createdAt = now.addSecs(i);
                memo.save(db);
            }
            for (int i = 0; i < 2; ++i) {
                storage::Conversation chat;
                chat.id = QStringLiteral("c%1").arg(i);
                chat.title = i == 0 ? QStringLiteral("회의 준비") : QStringLiteral("새 대화");
                chat.createdAt = chat.updatedAt = now.addSecs(i);
                chat.save(db);
            }
        });
        ASSERT_TRUE(written.ok());
    }

    // The window shown, with its palette index built.
    std::unique_ptr<MainWindow> indexedWindow()
    {
        auto window = shown();
        quorlin::test::processEventsUntil([&] { return window->paletteIndex().generation() > 0; });
        // The wait can end without its condition being met, so the result is checked again. ASSERT
        // can't be used in a function that returns a value.
        EXPECT_GT(window->paletteIndex().generation(), 0);
        return window;
    }

    // Text views in pane's screen, stacked top to bottom; they take the pane's find scope from
    // the pane's content, as every screen's text views do.
    QList<QTextEdit *> addTextViews(PaneView &pane, const QStringList &texts)
    {
        // The holder is a child of the screen, and the views are children of the holder. The
        // returned pointers are therefore good only while this screen lives; opening another route
        // in the pane may end that.
        QWidget *screen = pane.routedContent()->screen();
        auto *holder = new QWidget(screen);
        // The screenshot test names this object in its list of allowed overlaps, so the two
        // strings must stay the same.
        holder->setObjectName(QStringLiteral("textViews"));
        holder->setGeometry(0, 40, 480, 300);
        auto *column = new QVBoxLayout(holder);
        QList<QTextEdit *> views;
        for (const QString &text : texts) {
            auto *view = new QTextEdit(holder);
            view->setPlainText(text);
            column->addWidget(view);
            views.append(view);
            EXPECT_EQ(editors::findScope(view), pane.routedContent()->findScope());
        }
        // A child added to a parent that is already visible stays hidden until it is shown.
        holder->show();
        return views;
    }
};

TEST_F(PaletteWindowTest, PaletteOpensTheChosenItemAndLeavesOutPendingDeletions)
{
    seedLibrary();
    // The rows are written first, so the index this waits for already includes them.
    auto window = indexedWindow();
    window->setShowPalette(true);
    palette::CommandPaletteView *panel = window->commandPalette();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->parentWidget(), window->paletteLayer());
    EXPECT_EQ(panel->y(), MainWindow::paletteTop);
    EXPECT_EQ(panel->width(), palette::CommandPaletteView::panelWidth);
    const palette::PaletteModel &model = panel->model();
    ASSERT_EQ(model.groups().size(), 4);
    EXPECT_FALSE(model.data().isPartial);
    EXPECT_EQ(model.items().first().id, QStringLiteral("wiki:w1")); // newest first
    // w1 was seeded with 3 + 1 = 4 members, and the count shown comes from that field, not from
    // memos actually linked to the page.
    EXPECT_EQ(model.items().first().meta, QStringLiteral("메모 4개"));

    // "회의": titles first, then bodies with their snippets.
    type(panel->field(), QStringLiteral("회의"));
    // The model holds a typed query back for settleDelay. Moving m_calls forward passes that delay
    // without waiting in real time; the rows read below would otherwise still be those from before
    // typing.
    m_calls.advance(palette::PaletteModel::settleDelay);
    QStringList ids;
    for (const auto &item : model.items())
        ids.append(item.id);
    // Titles come before bodies only inside a group: m2 matches in its body alone and still stands
    // ahead of c0, whose title matches, because memos come before conversations.
    EXPECT_EQ(ids, (QStringList{"wiki:w0", "memo:m0", "memo:m2", "chat:c0"}));
    // The body starts with the title, so the excerpt does too.
    EXPECT_EQ(model.items()[2].snippet, QStringLiteral("독서 메모 회의적인 시선으로 읽은 책"));

    // Down to the second memo, Return: the palette closes and the memo opens in the tab.
    QTest::keyClick(panel->field(), Qt::Key_Down);
    // The selection starts on the first row, w0. The first Down moves it to m0 and this one to m2,
    // the memo the route is checked for below.
    QTest::keyClick(panel->field(), Qt::Key_Down);
    QTest::keyClick(panel->field(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->state().showPalette);
    EXPECT_FALSE(window->paletteLayer()->isVisible());
    const AppRoute route = window->routeOpener().currentRoute();
    ASSERT_EQ(route.kind(), AppRoute::Kind::source);
    EXPECT_EQ(route.sourceRecord()->id, QStringLiteral("m2"));

    // A memo whose deletion can still be undone is not offered; undone, it is back.
    const int generation = window->paletteIndex().generation();
    // The last argument does nothing, so it removes no row itself. What hides m2 from the palette
    // is that its deletion is pending.
    state().undoableDeletion().schedule(QStringLiteral("메모 1개를 삭제했어요"), {QStringLiteral("m2")}, {}, {},
                                        [] {});
    // The order counts: the notice of the change has to be delivered first, so that the index
    // store's coalescing delay is already running when the clock is moved past it.
    EXPECT_TRUE(quorlin::test::drainPostedEvents());
    m_calls.advance(palette::PaletteIndexStore::coalesceDelay);
    // Waiting for a number above the one noted before the deletion makes sure the palette is
    // opened on a rebuilt index, not on the one that still offers m2.
    quorlin::test::processEventsUntil([&] { return window->paletteIndex().generation() > generation; });
    // A query given on opening applies at once, so no settle delay has to be passed before the
    // rows are counted.
    window->setShowPalette(true, QStringLiteral("독서"));
    // The panel is fetched again after each opening; the pointer from the first one isn't relied
    // on once that palette has closed.
    ASSERT_TRUE(window->commandPalette());
    EXPECT_EQ(window->commandPalette()->model().rowCount(), 0);
    EXPECT_TRUE(window->commandPalette()->emptyLabel()->isVisible());
    window->setShowPalette(false);
    state().undoableDeletion().undo();
    EXPECT_TRUE(quorlin::test::drainPostedEvents());
    m_calls.advance(palette::PaletteIndexStore::coalesceDelay);
    quorlin::test::processEventsUntil([&] { return !window->paletteIndex().isBuilding(); });
    window->setShowPalette(true, QStringLiteral("독서"));
    // Among the seeded rows only m2 contains 독서, so one row means exactly that memo has returned.
    EXPECT_EQ(window->commandPalette()->model().rowCount(), 1);

    // Escape closes it; a command runs.
    QTest::keyClick(window->commandPalette()->field(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->state().showPalette);
    window->setShowPalette(true, QStringLiteral("전체 위키"));
    // No Down is needed: the command is the first row, and Return runs the selected row.
    QTest::keyClick(window->commandPalette()->field(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->routeOpener().currentRoute().kind(), AppRoute::Kind::wiki);
}

TEST_F(PaletteWindowTest, FindReachesOnlyTheActivePaneOfTheActiveWindow)
{
    auto window = shown();
    workspace::WindowTabs *tabs = space().window(workspace::WindowId::main());
    const workspace::PaneId left = tabs->activePane();
    workspace::AppTab tab(AppRoute::convos());
    const workspace::PaneId right =
        *tabs->split(left, workspace::SplitEdge::trailing, workspace::TabGroup({tab}, tab.id));
    // Focus is set explicitly so the test doesn't depend on which pane a split leaves active.
    tabs->focus(left);
    QCoreApplication::processEvents();
    PaneView *leftPane = window->paneTree()->paneView(left);
    PaneView *rightPane = window->paneTree()->paneView(right);
    ASSERT_TRUE(leftPane && rightPane);
    const QList<QTextEdit *> leftViews =
        addTextViews(*leftPane, {QStringLiteral("plan one"), QStringLiteral("Plan two, PLAN three")});
    // This view holds the searched word too. If the left pane's find reached across, its total
    // would be 4 instead of 3 and this view would be painted.
    const QList<QTextEdit *> rightViews = addTextViews(*rightPane, {QStringLiteral("plan elsewhere")});
    palette::PaneFind &leftFind = leftPane->findHost().find();
    palette::PaneFind &rightFind = rightPane->findHost().find();

    // Another window is active: nothing happens here.
    QWidget other;
    other.show();
    // With another top-level window active, the command still goes out to the whole application;
    // the main window has to ignore it by itself.
    QApplication::setActiveWindow(&other);
    postFind(platform::AppCommands::FindAction::show);
    EXPECT_FALSE(leftFind.isVisible());
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(window->isActiveWindow());

    postFind(platform::AppCommands::FindAction::show);
    EXPECT_TRUE(leftFind.isVisible());
    EXPECT_FALSE(rightFind.isVisible());
    palette::PaneFindBar *bar = leftPane->findHost().bar();
    ASSERT_TRUE(bar->isVisible());
    // The bar sits at the content's top trailing corner.
    const QRect content = leftPane->routedContent()->geometry();
    // right() is the last pixel inside a rectangle, on both sides of the comparison, so 14 is the
    // true gap between the two edges.
    EXPECT_EQ(bar->geometry().right(), content.right() - 14);
    EXPECT_EQ(bar->y(), content.top() + 8);
    EXPECT_EQ(bar->width(), palette::PaneFindBar::barWidth);
    QTest::keyClicks(bar->field(), QStringLiteral("plan"));
    // One match in the first view and two in the second, as case is ignored: plan, Plan and PLAN.
    // The count follows the typing directly, with no delay to pass.
    EXPECT_EQ(leftFind.total(), 3);
    EXPECT_EQ(bar->countLabel()->text(), QStringLiteral("1/3"));
    EXPECT_TRUE(rightViews[0]->extraSelections().isEmpty());
    postFind(platform::AppCommands::FindAction::next);
    EXPECT_EQ(leftFind.current(), 2);
    // Match 2 is the first one in the second view, so stepping on has to carry the current colour
    // from one text view to the next.
    EXPECT_EQ(leftViews[1]->extraSelections()[0].format.background().color(),
              palette::TextViewFindTarget::currentMatchColor());
    // From match 2, one step back gives 1 and another wraps round to the last, 3.
    postFind(platform::AppCommands::FindAction::previous);
    postFind(platform::AppCommands::FindAction::previous);
    EXPECT_EQ(leftFind.current(), 3);

    // The other pane becomes active: the commands go there.
    tabs->focus(right);
    // The right pane's bar is still closed, so here next opens it instead of stepping. The left
    // pane stays on match 3, which shows the command went to one pane only.
    postFind(platform::AppCommands::FindAction::next);
    EXPECT_EQ(leftFind.current(), 3);
    EXPECT_TRUE(rightFind.isVisible());
    EXPECT_TRUE(rightFind.query().isEmpty()); // each pane keeps its own query
    EXPECT_TRUE(leftPane->findHost().bar()->isVisible());
    // The route opener works on the active pane, so the left one must be active again before its
    // screen is replaced.
    tabs->focus(left);

    // Another screen in the pane closes the bar and clears the paint.
    window->routeOpener().openRoute(AppRoute::wiki());
    QCoreApplication::processEvents();
    EXPECT_FALSE(leftFind.isVisible());
    EXPECT_FALSE(bar->isVisible());
}

// On the memo library the find commands focus the library's own search field; next does nothing.
TEST_F(PaletteWindowTest, TheFindBarLeavesTheFirstChatBubbleUncovered)
{
    storage::Conversation chat;
    chat.id = QStringLiteral("c1");
    chat.title = QStringLiteral("회의 준비");
    chat.createdAt = chat.updatedAt = QDateTime::currentDateTimeUtc();
    ASSERT_TRUE(state().conversationRepository().save(chat).ok());
    storage::Message question;
    question.id = QStringLiteral("q1");
    question.conversationId = chat.id;
    question.content = QStringLiteral("다음 회의에서 정할 안건을 정리해 줄래? 예산과 일정이 먼저야.");
    question.createdAt = QDateTime::currentDateTimeUtc();
    ASSERT_TRUE(state().messageRepository().save(question).ok());
    auto window = shown();
    QApplication::setActiveWindow(window.get());
    window->routeOpener().openRoute(AppRoute::chat(chat.id));
    QCoreApplication::processEvents();
    PaneView *pane = window->paneTree()->paneView(space().window(workspace::WindowId::main())->activePane());
    ASSERT_TRUE(pane);
    auto *screen = qobject_cast<chat::ChatView *>(pane->routedContent()->screen());
    ASSERT_TRUE(screen);
    // The messages are read off the GUI thread.
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return screen->model()->hasLoaded() && !screen->model()->isWorking(); }));
    // One message was saved, so one row is expected. The test stops here otherwise, since first()
    // below needs a row to return.
    ASSERT_EQ(screen->messageRows().size(), 1);

    postFind(platform::AppCommands::FindAction::show);
    ASSERT_TRUE(pane->findHost().bar()->isVisible());
    // Showing the bar may move the messages, so the layout is given a turn before either position
    // is read.
    QCoreApplication::processEvents();
    chat::MessageBubbleView *first = screen->messageRows().first();
    // The bubble sits deep inside the screen, so its corner is mapped to the pane. Only rectangles
    // in the same coordinates can be tested for overlap with the bar's geometry.
    const QRect bubble(first->mapTo(pane, QPoint(0, 0)), first->size());
    const QRect bar = pane->findHost().bar()->geometry();
    EXPECT_FALSE(bar.intersects(bubble)) << "bar " << bar.top() << "-" << bar.bottom() << ", bubble from " << bubble.top();
}

TEST_F(PaletteWindowTest, OnTheLibraryFindFocusesItsSearchField)
{
    auto window = shown();
    window->routeOpener().openRoute(AppRoute::memories(workspace::LibraryItem::all()));
    QCoreApplication::processEvents();
    workspace::WindowTabs *tabs = space().window(workspace::WindowId::main());
    PaneView *pane = window->paneTree()->paneView(tabs->activePane());
    ASSERT_TRUE(pane);
    QWidget *screen = pane->routedContent()->screen();
    // The screen may be the library view itself or a wrapper around it; both are accepted.
    auto *library = qobject_cast<library::MemoriesView *>(screen);
    if (!library)
        library = screen->findChild<library::MemoriesView *>();
    ASSERT_TRUE(library);
    QLineEdit *search = library->searchField()->lineEdit();
    // A field reports focus only while its window is the active one, so this comes before the
    // focus checks.
    QApplication::setActiveWindow(window.get());
    // next goes first, while the field has no focus yet. After show the field would be focused
    // anyway, and the check could no longer tell whether next had done it.
    postFind(platform::AppCommands::FindAction::next);
    EXPECT_FALSE(search->hasFocus());
    postFind(platform::AppCommands::FindAction::show);
    EXPECT_TRUE(search->hasFocus());
    EXPECT_FALSE(pane->findHost().find().isVisible());
    EXPECT_FALSE(pane->findHost().bar()->isVisible());
}

// Whether bar scrolls with the design's bar: laid over the content, without arrow buttons. Asked
// of the style the bar really uses, on a bar with something to scroll.
::testing::AssertionResult isDesignScrollBar(const QScrollBar &bar)
{
    QStyleOptionSlider option;
    // This copies the bar's state and palette. The fields after it describe a made-up bar ranging
    // from 0 to 300 with a page of 100, standing at 150, because the real one may have nothing to
    // scroll and a style can answer differently for it.
    option.initFrom(&bar);
    option.orientation = bar.orientation();
    option.rect = bar.orientation() == Qt::Vertical ? QRect(0, 0, 10, 200) : QRect(0, 0, 200, 10);
    option.maximum = 300;
    option.pageStep = 100;
    option.sliderPosition = option.sliderValue = 150;
    const QStyle *style = bar.style();
    // A style without arrow buttons answers with an empty rectangle for them, so any area at all
    // means the bar is drawn by another style.
    for (const QStyle::SubControl arrow : {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine}) {
        const QRect shown = style->subControlRect(QStyle::CC_ScrollBar, &option, arrow, &bar);
        if (!shown.isEmpty())
            return ::testing::AssertionFailure() << "an arrow button " << shown.width() << "×" << shown.height();
    }
    // This metric says how far the bar lies over the viewport. Zero, the usual answer, means the
    // bar takes its own strip next to the content.
    if (style->pixelMetric(QStyle::PM_ScrollView_ScrollBarOverlap, &option, &bar) <= 0)
        return ::testing::AssertionFailure() << "a bar beside the content, not over it";
    return ::testing::AssertionSuccess();
}

// The library and a chat side by side, the sidebar and the palette: every scroll area in them
// scrolls with the design's bar, whether or not it is scrolling now.
TEST_F(PaletteWindowTest, EveryScreenScrollsWithTheDesignsBar)
{
    seedLibrary();
    auto window = indexedWindow();
    workspace::WindowTabs *tabs = space().window(workspace::WindowId::main());
    const workspace::PaneId left = tabs->activePane();
    window->routeOpener().openRoute(AppRoute::memories(workspace::LibraryItem::all()));
    workspace::AppTab chat(AppRoute::chat(QStringLiteral("c0")));
    const auto right = tabs->split(left, workspace::SplitEdge::trailing, workspace::TabGroup({chat}, chat.id));
    ASSERT_TRUE(right);
    // The palette is opened before the list of screens is made, as its panel is one of the roots
    // searched.
    window->setShowPalette(true);
    QCoreApplication::processEvents();
    ASSERT_TRUE(window->commandPalette());
    PaneView *library = window->paneTree()->paneView(left);
    PaneView *conversation = window->paneTree()->paneView(*right);
    ASSERT_TRUE(library && conversation);
    QWidget *memories = library->routedContent()->screen();
    ASSERT_TRUE(qobject_cast<library::MemoriesView *>(memories) || memories->findChild<library::MemoriesView *>());
    ASSERT_TRUE(qobject_cast<chat::ChatView *>(conversation->routedContent()->screen()));

    const QList<std::pair<const char *, QWidget *>> screens = {
        {"library", library->routedContent()->screen()},
        {"chat", conversation->routedContent()->screen()},
        {"sidebar", window->sidebar()},
        {"palette", window->commandPalette()}};
    for (const auto &[name, screen] : screens) {
        SCOPED_TRACE(name);
        const QList<QAbstractScrollArea *> areas = screen->findChildren<QAbstractScrollArea *>();
        // Without this, a screen in which no scroll area was found would pass with nothing
        // checked.
        EXPECT_FALSE(areas.isEmpty());
        for (const QAbstractScrollArea *area : areas) {
            SCOPED_TRACE(area->metaObject()->className() + (" " + area->objectName().toStdString()));
            // Both bars are checked, even in an area that scrolls one way: a scroll area has both
            // bar objects whether or not they are visible, so neither pointer is null.
            EXPECT_TRUE(isDesignScrollBar(*area->verticalScrollBar()));
            EXPECT_TRUE(isDesignScrollBar(*area->horizontalScrollBar()));
        }
    }
}

// The palette with its four groups, and a pane with its matches and the find bar.
TEST_F(PaletteWindowTest, ScreenshotsInBothSchemes)
{
    // Seeded once, outside the loop: both rounds read the same rows, and a second call would write
    // the same ids again.
    seedLibrary();
    for (const AppearanceMode mode : {AppearanceMode::light, AppearanceMode::dark}) {
        // The scheme is applied before the round's window is built, so its widgets are created
        // under it from the start.
        Appearance::shared().apply(mode);
        const QString scheme = mode == AppearanceMode::light ? QStringLiteral("light") : QStringLiteral("dark");
        SCOPED_TRACE(scheme.toStdString());
        auto window = indexedWindow();
        window->setShowPalette(true);
        ASSERT_TRUE(window->commandPalette());
        QTest::keyClick(window->commandPalette()->field(), Qt::Key_Down);
        QCoreApplication::processEvents();
        EXPECT_EQ(window->commandPalette()->model().groups().size(), 4);
        quorlin::test::checkAndSaveShot(*window, QStringLiteral("palette-groups"), scheme,
                                        windowtest::mainWindowAllowances());
        // Closed so that it neither covers the pane in the second picture nor keeps the keyboard.
        window->setShowPalette(false);

        workspace::WindowTabs *tabs = space().window(workspace::WindowId::main());
        PaneView *pane = window->paneTree()->paneView(tabs->activePane());
        ASSERT_TRUE(pane);
        // Three matches in the first text and two in the second, where 회의록 counts because the word
        // is also found inside a longer one.
        addTextViews(*pane, {QStringLiteral("회의 안건: 예산 회의 일정과 다음 회의 장소"),
                             QStringLiteral("지난 회의에서 정한 것\n- 회의록은 금요일까지")});
        QApplication::setActiveWindow(window.get());
        postFind(platform::AppCommands::FindAction::show);
        type(pane->findHost().bar()->field(), QStringLiteral("회의"));
        postFind(platform::AppCommands::FindAction::next);
        postFind(platform::AppCommands::FindAction::next);
        QCoreApplication::processEvents();
        // Typing lands on match 1 and the two next commands lead to 3, the last match in the first
        // view, out of 3 + 2 = 5.
        EXPECT_EQ(pane->findHost().bar()->countLabel()->text(), QStringLiteral("3/5"));
        // The find bar floats over the top of the screen it searches, and the text views this
        // test adds lie over that screen.
        quorlin::test::checkAndSaveShot(*window, QStringLiteral("pane-find"), scheme,
                                        windowtest::mainWindowAllowances()
                                            + quorlin::test::LayoutAllowances{.mayOverlap = {QStringLiteral("PaneFindBar"),
                                                                                             QStringLiteral("textViews")}});
    }
}

// The scale benchmark (bench/bench_scale.cpp) times the screens by the first-paint marks of these
// classes; a class renamed or no longer painted on these paths would leave it waiting for a mark
// that never comes.
TEST_F(PaletteWindowTest, TheFirstPaintsTheScaleBenchmarkWaitsForAreWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString probePath = dir.filePath(QStringLiteral("probe.txt"));
    // Set before marking is switched on and before the window exists, so the window's first paints
    // go to this file.
    qputenv("QUORLIN_STARTUP_PROBE", probePath.toLocal8Bit());
    // Its destructor clears the variable even when an ASSERT leaves the test early, so later tests
    // in the process don't inherit it. Declared after dir, it also runs before the directory is
    // removed.
    struct Unset {
        ~Unset() { qunsetenv("QUORLIN_STARTUP_PROBE"); }
    } unset;
    platform::markFirstPaints();
    const auto marked = [&](const QByteArray &stage) {
        QFile file(probePath);
        // A file that can't be opened counts as not marked yet, so the callers keep waiting. It is
        // opened and read afresh on every call, because lines are added while they wait.
        if (!file.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray &line : file.readAll().split('\n')) {
            // A prefix match: a stage ending in :: accepts any class of that namespace, and
            // SidebarMemo is also met by a line for SidebarMemoRow. Name the full class where one
            // particular view matters.
            if (line.startsWith("paint:" + stage))
                return true;
        }
        return false;
    };

    seedLibrary();
    state().noteFolders().reload(true); // as the program's start lists them
    auto window = indexedWindow();
    // The menus have to be in place before Ctrl+2 is sent below, as the shortcut comes from them.
    installMenus(*window);
    // Without an active window there is no focus widget to send the key to.
    QApplication::setActiveWindow(window.get());
    QWidget *focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    QTest::keyClick(focus, Qt::Key_2, Qt::ControlModifier);
    for (const QByteArray &stage : {QByteArray("quorlin::ui::library::"), QByteArray("quorlin::ui::library::MemoryRowView"),
                                   QByteArray("quorlin::ui::sidebar::SidebarMemo"),
                                   QByteArray("quorlin::ui::sidebar::SidebarMemoRow")})
        EXPECT_TRUE(quorlin::test::processEventsUntil([&] { return marked(stage); })) << stage.constData();

    window->setShowPalette(true);
    ASSERT_TRUE(window->commandPalette());
    EXPECT_TRUE(quorlin::test::processEventsUntil([&] { return marked("quorlin::ui::palette::"); }));
    type(window->commandPalette()->field(), QStringLiteral("회의"));
    // The results have to be in before Down is pressed; otherwise the key would move through the
    // unfiltered rows and Return would open something else.
    m_calls.advance(palette::PaletteModel::settleDelay);
    QTest::keyClick(window->commandPalette()->field(), Qt::Key_Down); // past the wiki page to the first memo
    QTest::keyClick(window->commandPalette()->field(), Qt::Key_Return);
    // The mark comes from the opened memo's view, so this also shows that Return landed on a memo
    // and not on the wiki page above it.
    EXPECT_TRUE(quorlin::test::processEventsUntil([&] { return marked("quorlin::ui::detail::SourceDetailView"); }));
}

} // namespace
} // namespace quorlin::ui::window
