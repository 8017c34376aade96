// Two real windows offscreen over one application state and workspace: requests and relayed
// notifications reach only the receiving window, and so does the undo notice.
#include "app/undoabledeletion.h"
#include "capture/composerdrafts.h"
#include "platform/appcommands.h"
#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "platform/settings.h"
#include "ui/chat/homeview.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/containers/quorlintoast.h"
#include "storage/appdatabase.h"
#include "storage/conversation.h"
#include "storage/databasequeue.h"
#include "ui/capture/memocomposerview.h"
#include "ui/editors/dropignoringtextview.h"
#include "ui/library/memorylistview.h"
#include "ui/sidebar/sidebarframe.h"
#include "ui/sidebar/sidebarservices.h"
#include "ui/window/routing/routedcontent.h"
#include "ui/window/routing/routeopener.h"
#include "ui/window/shell/undonotice.h"
#include "ui/window/windowfixture.h"
#include "ui/window/shell/windowrelays.h"
#include "workspace/apptab.h"
#include "workspace/panetabs.h"
#include "workspace/routefixtures.h"
#include "workspace/tabgroup.h"
#include "workspace/windowtabs.h"

#include "support/eventpolls.h"

#include <QTest>
#include <QUuid>

namespace quorlin::ui::window {
namespace {

using workspace::AppRoute;
using workspace::WindowId;

class WindowRelaysTest : public windowtest::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        signIn();
        design::AppTheme::setInstantAnimations(true);
        m_torn = WindowId::create();
        workspace::AppTab tab(AppRoute::convos());
        space().adoptWindow(std::make_unique<workspace::WindowTabs>(
                                workspace::TabGroup({tab}, tab.id), locations().notesDirectory()),
                            m_torn);
        m_main = shown();
        m_second = shown({}, m_torn);
        activate(m_second.get());
    }
    void TearDown() override
    {
        m_second.reset();
        m_main.reset();
        design::AppTheme::setInstantAnimations(false);
        WindowFixture::TearDown();
    }

    void activate(MainWindow *window)
    {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    static workspace::TabGroup groupOf(const MainWindow &window)
    {
        return window.state().windowTabs->activePaneTabs()->group();
    }
    static void post(const QString &name, const QVariantMap &userInfo = {}, const QVariant &object = {})
    {
        platform::EventBus::instance().post(name, userInfo, object);
        EXPECT_TRUE(quorlin::test::drainPostedEvents());
    }
    // A typed command, or a call of a window's navigator, delivered.
    template <typename Request>
    static void request(Request made)
    {
        made();
        QCoreApplication::processEvents();
    }
    // A request for the receiving window, delivered.
    static void ask(const platform::AppRequest &made)
    {
        request([made] { platform::AppCommands::instance().request(made); });
    }
    // Each tab's route, the active one marked.
    static QStringList shape(const workspace::TabGroup &group)
    {
        QStringList made;
        for (const workspace::AppTab &tab : group.tabs)
            made.append(RoutedContent::identity(tab.route) + (tab.id == group.activeId ? QStringLiteral(" *") : QString()));
        return made;
    }
    // The shown one: a replaced screen lingers hidden until its deferred deletion.
    template <typename Widget>
    static Widget *visibleChild(const QWidget &window)
    {
        for (Widget *child : window.findChildren<Widget *>())
            if (child->isVisible())
                return child;
        return nullptr;
    }
    static const std::optional<platform::AppRequest> &waiting() { return platform::AppCommands::instance().waiting(); }
    static platform::AppCommands &commands() { return platform::AppCommands::instance(); }

    WindowId m_torn;
    std::unique_ptr<MainWindow> m_main;
    std::unique_ptr<MainWindow> m_second;
};

TEST_F(WindowRelaysTest, CommandsActInTheActiveWindowOnly)
{
    ASSERT_TRUE(m_second->relays()->isReceiving());
    ASSERT_FALSE(m_main->relays()->isReceiving());
    const qsizetype mainTabs = groupOf(*m_main).tabs.size();

    EXPECT_EQ(groupOf(*m_second).tabs.size(), 1);
    // What the screens open goes through their window's navigator.
    request([this] { m_second->routeOpener().openInNewTab(AppRoute::wiki()); });
    ASSERT_EQ(groupOf(*m_second).tabs.size(), 2);
    EXPECT_EQ(groupOf(*m_second).activeTab()->route, AppRoute::wiki());

    request([] { commands().showSuccessToast(QStringLiteral("됐어요")); });
    EXPECT_EQ(m_second->state().statusToast, QStringLiteral("됐어요"));
    EXPECT_EQ(m_second->state().statusToastKind, design::QuorlinToast::Kind::success);
    request([] { commands().showFailureToast(QStringLiteral("실패했어요")); });
    EXPECT_EQ(m_second->state().statusToast, QStringLiteral("실패했어요"));
    EXPECT_EQ(m_second->state().statusToastKind, design::QuorlinToast::Kind::failure);

    request([] { commands().requestNewMemo(); });
    EXPECT_EQ(groupOf(*m_second).activeTab()->title, QStringLiteral("새 메모"));
    ask(platform::AppRequest::newChat());
    EXPECT_EQ(groupOf(*m_second).activeTab()->route, AppRoute::home()) << "an empty draft is replaced";
    // A chat asked for with a text (a memo's "ask about it"): the home screen already shown
    // takes the text into its question box, once.
    request([this] { m_second->routeOpener().openNewChat(QStringLiteral("이 메모에 대해 물어요")); });
    EXPECT_EQ(groupOf(*m_second).activeTab()->route, AppRoute::home());
    auto *home = m_second->findChild<ui::chat::HomeView *>();
    ASSERT_TRUE(home && home->isVisible());
    EXPECT_EQ(home->draft(), QStringLiteral("이 메모에 대해 물어요"));
    EXPECT_FALSE(m_second->state().handOver->chatPrefill);
    EXPECT_FALSE(m_main->findChild<ui::chat::HomeView *>() && m_main->findChild<ui::chat::HomeView *>()->draft()
                 == QStringLiteral("이 메모에 대해 물어요"));
    request([this] { m_second->routeOpener().openWiki(QStringLiteral("gone")); });
    settleStorage();
    EXPECT_EQ(groupOf(*m_second).activeTab()->route, AppRoute::wiki());
    request([] { commands().openIntroTour(); });
    EXPECT_TRUE(m_second->state().showIntroTour);
    m_second->setShowIntroTour(false);
    request([] { commands().openShortcuts(); });
    EXPECT_TRUE(m_second->state().showShortcuts);

    // Titles follow a rename in every window, receiving or not.
    request([this] { m_second->routeOpener().openInNewTab(AppRoute::chat(QStringLiteral("C1"))); });
    m_main->routeOpener().openInNewTab(AppRoute::chat(QStringLiteral("C1")));
    storage::Conversation conversation{QStringLiteral("C1"), QStringLiteral("새 이름"),
                                       QDateTime::currentDateTimeUtc(), QDateTime::currentDateTimeUtc()};
    ASSERT_TRUE(quorlin::test::besideTheWindows([&, &it = state()] { return it.conversationRepository().save(conversation); }).ok());
    post(events::conversationRenamed);
    EXPECT_EQ(groupOf(*m_second).activeTab()->title, QStringLiteral("새 이름"));
    EXPECT_EQ(groupOf(*m_main).activeTab()->title, QStringLiteral("새 이름"));

    EXPECT_EQ(groupOf(*m_main).tabs.size(), mainTabs + 1);
    EXPECT_FALSE(m_main->state().statusToast.has_value());
    EXPECT_FALSE(m_main->state().showIntroTour);
    EXPECT_FALSE(m_main->state().showShortcuts);
}

// What a screen or the sidebar asks acts in the window that holds it, not in the receiving one:
// here the window behind (the second one is active), through the handlers its memo library and
// its sidebar were given. Two new memos asked for in a row, each with its folder, open two compose
// tabs that file into their own folders.
TEST_F(WindowRelaysTest, WhatAScreenOrTheSidebarAsksActsInItsOwnWindow)
{
    const storage::Wiki page = quorlin::test::wikiRecord(QStringLiteral("W1"), QStringLiteral("주제"));
    const storage::Source memo = quorlin::test::memoRecord(QStringLiteral("M1"), QStringLiteral("메모"));
    ASSERT_TRUE(quorlin::test::besideTheWindows([&, &it = state()] { return it.database().dbQueue().write([&](storage::SqlConnection &db) {
        page.save(db);
        memo.save(db);
    }); }).ok());
    ASSERT_FALSE(m_main->relays()->isReceiving());
    // The main window's memo library, shown afresh for each case (a case may replace it).
    const auto mainLibrary = [this]() -> const library::MemoryListView::Services & {
        m_main->routeOpener().openRoute(AppRoute::memories(workspace::LibraryItem::all()));
        QCoreApplication::processEvents();
        auto *shown = visibleChild<library::MemoryListView>(*m_main);
        EXPECT_TRUE(shown);
        return shown->services();
    };
    const auto mainSidebar = [this]() -> const sidebar::SidebarServices & { return m_main->sidebar()->services(); };
    const auto composeFolder = [](const AppRoute &route) {
        return route.kind() == AppRoute::Kind::compose ? capture::ComposerDrafts::shared().draft(route.text()).folder
                                                       : std::nullopt;
    };
    struct Case {
        const char *name;
        std::function<void()> ask;
        bool inNewTabs; // else in the active tab
        // The routes shown by the tabs the request opened (or by the active tab), and the folder
        // of the draft of each that is a composer.
        QList<AppRoute> opened;
        QList<std::optional<QString>> folders;
    };
    const AppRoute compose = AppRoute::compose(QString());
    const Case cases[] = {
        {"library: open in a new tab", [&] { mainLibrary().openInNewTab(memo); }, true, {AppRoute::source(memo)}, {std::nullopt}},
        {"library: a wiki page by id", [&] { mainLibrary().openWiki(page.id); }, false, {AppRoute::wikiDetail(page)}, {std::nullopt}},
        {"library: ask about it", [&] { mainLibrary().chat(QStringLiteral("이 메모에 대해")); }, false, {AppRoute::home()}, {std::nullopt}},
        {"library: two new memos in a row",
         [&] {
             const auto &screen = mainLibrary();
             screen.newMemo(QStringLiteral("업무"));
             screen.newMemo(QStringLiteral("연구"));
         },
         true, {compose, compose}, {QStringLiteral("업무"), QStringLiteral("연구")}},
        {"sidebar: open in a new tab", [&] { mainSidebar().openInNewTab(AppRoute::chat(QStringLiteral("C1"))); }, true,
         {AppRoute::chat(QStringLiteral("C1"))}, {std::nullopt}},
        {"sidebar: a folder's new memo", [&] { mainSidebar().newMemo(QStringLiteral("보관")); }, true, {compose},
         {QStringLiteral("보관")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const workspace::TabGroup before = groupOf(*m_main);
        const QStringList receivingBefore = shape(groupOf(*m_second));
        c.ask();
        QCoreApplication::processEvents();
        settleStorage(); // a wiki page by id is read off the GUI thread
        EXPECT_EQ(shape(groupOf(*m_second)), receivingBefore) << "the receiving window is left alone";
        const workspace::TabGroup after = groupOf(*m_main);
        ASSERT_EQ(after.tabs.size(), before.tabs.size() + (c.inNewTabs ? c.opened.size() : 0));
        // New tabs open after the active one, which is the last one here.
        const QList<workspace::AppTab> made = c.inNewTabs ? after.tabs.mid(before.tabs.size()) : QList{*after.activeTab()};
        ASSERT_EQ(made.size(), c.opened.size());
        EXPECT_EQ(after.activeTab()->id, made.last().id);
        for (qsizetype i = 0; i < made.size(); ++i) {
            EXPECT_EQ(made[i].route.kind(), c.opened[i].kind()) << i;
            if (c.opened[i].kind() != AppRoute::Kind::compose) {
                EXPECT_EQ(RoutedContent::identity(made[i].route), RoutedContent::identity(c.opened[i])) << i;
            }
            EXPECT_EQ(composeFolder(made[i].route), c.folders[i]) << i;
        }
        if (c.opened.first().kind() == AppRoute::Kind::home) {
            auto *asked = visibleChild<ui::chat::HomeView>(*m_main);
            ASSERT_TRUE(asked);
            EXPECT_EQ(asked->draft(), QStringLiteral("이 메모에 대해"));
        }
        for (const workspace::AppTab &tab : made)
            if (tab.route.kind() == AppRoute::Kind::compose)
                capture::ComposerDrafts::shared().removeDraft(tab.route.text());
    }
}

TEST_F(WindowRelaysTest, RequestGoesToTheActiveWindowAndWaitsUnderTheGate)
{
    ask(platform::AppRequest::showDestination(platform::SidebarDestination::wiki));
    EXPECT_FALSE(waiting().has_value());
    EXPECT_EQ(groupOf(*m_second).activeTab()->route, AppRoute::wiki());
    EXPECT_NE(groupOf(*m_main).activeTab()->route, AppRoute::wiki());

    // Signed out: the gate covers every window; the request and the tour wait.
    state().auth().signOut();
    QCoreApplication::processEvents();
    ASSERT_TRUE(m_second->state().showOnboarding);
    ask(platform::AppRequest::newChat());
    request([] { commands().openIntroTour(); });
    EXPECT_FALSE(m_second->state().showIntroTour);
    EXPECT_EQ(waiting(), platform::AppRequest::newChat());

    // A window appearing under the gate leaves it too: the gate is decided as it first shows.
    auto appearing = shown({}, m_torn);
    QCoreApplication::processEvents();
    ASSERT_TRUE(appearing->state().showOnboarding);
    EXPECT_EQ(waiting(), platform::AppRequest::newChat());
}

TEST_F(WindowRelaysTest, AWindowTakesAWaitingRequestWhenItAppears)
{
    m_second.reset();
    m_main.reset();
    ask(platform::AppRequest::showDestination(platform::SidebarDestination::memories));
    ASSERT_TRUE(waiting().has_value());
    auto appearing = shown({}, m_torn);
    QCoreApplication::processEvents();
    EXPECT_FALSE(waiting().has_value());
    EXPECT_EQ(groupOf(*appearing).activeTab()->route,
              AppRoute::memories(workspace::LibraryItem::all()));
}

// A request made while no window exists reaches every window that appears, three ways (its
// announcement, each first appearance, the activation); it is carried out once, by one window.
// The main window's active tab is a composer with a draft, so each run would open one more tab.
TEST_F(WindowRelaysTest, ARequestMadeBeforeAnyWindowRunsOnceInOneWindow)
{
    m_second.reset();
    m_main.reset();
    const QString key = QUuid::createUuid().toString();
    capture::ComposerDrafts::shared().setText(key, QStringLiteral("생각"));
    workspace::AppTab composer(AppRoute::compose(key));
    space().window(WindowId::main())->setActiveGroup(workspace::TabGroup({composer}, composer.id));

    platform::AppCommands::instance().request(platform::AppRequest::showDestination(platform::SidebarDestination::memories));
    m_main = shown();
    m_second = shown({}, m_torn);
    activate(m_second.get());
    QCoreApplication::processEvents();
    capture::ComposerDrafts::shared().removeDraft(key);

    EXPECT_FALSE(waiting().has_value());
    const workspace::TabGroup main = groupOf(*m_main);
    ASSERT_EQ(main.tabs.size(), 2);
    EXPECT_EQ(main.tabs[0].route, AppRoute::compose(key));
    EXPECT_EQ(main.activeTab()->route, AppRoute::memories(workspace::LibraryItem::all()));
    EXPECT_EQ(groupOf(*m_second).tabs.size(), 1);
    EXPECT_EQ(groupOf(*m_second).activeTab()->route, AppRoute::convos());
}

// A compose tab has no footer for a failed save: the window that holds the tab tells it in a
// toast, also when that is not the receiving window (the toast went there, or nowhere). The
// memo row is refused by the real database file, as a full disk refuses it; the text stays.
TEST_F(WindowRelaysTest, AComposeTabsFailedSaveToastsInTheWindowHoldingIt)
{
    const QString failed = QStringLiteral("저장하지 못했어요. 다시 눌러 주세요.");
    for (MainWindow *holder : {m_second.get(), m_main.get()}) {
        const bool active = holder == m_second.get();
        SCOPED_TRACE(active ? "in the active window" : "in the window behind");
        MainWindow *other = active ? m_main.get() : m_second.get();
        const std::optional<QString> otherToast = other->state().statusToast;
        holder->routeOpener().openNewMemoTab();
        QCoreApplication::processEvents();
        auto *composer = holder->findChild<captureui::MemoComposerView *>();
        ASSERT_TRUE(composer && composer->isVisible());
        composer->editor()->insertPlainText(QStringLiteral("꽉 찬 디스크"));
        setMemoRowsRefused(true);
        // Keys reach only the active window; the button is pressed in the other.
        if (active)
            QTest::keyClick(composer->editor(), Qt::Key_Return, Qt::ControlModifier);
        else
            QTest::mouseClick(composer->saveButton(), Qt::LeftButton);
        // The row is written off the GUI thread: the failure comes back before the disk frees.
        ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return !composer->model().isSaving(); }));
        setMemoRowsRefused(false);

        EXPECT_EQ(holder->state().statusToast, failed);
        EXPECT_EQ(holder->state().statusToastKind, design::QuorlinToast::Kind::failure);
        EXPECT_EQ(other->state().statusToast, otherToast);
        EXPECT_EQ(composer->editor()->composedText(), QStringLiteral("꽉 찬 디스크"));
        EXPECT_EQ(groupOf(*holder).activeTab()->route.kind(), AppRoute::Kind::compose);
        capture::ComposerDrafts::shared().removeDraft(groupOf(*holder).activeTab()->route.text());
    }
}

TEST_F(WindowRelaysTest, UndoNoticeShowsInTheReceivingWindowAndUndoes)
{
    app::UndoableDeletion &deletions = state().undoableDeletion();
    bool committed = false;
    deletions.schedule(QStringLiteral("메모 1개를 삭제했어요"), {QStringLiteral("m1")}, {}, {},
                       [&] { committed = true; });
    UndoNotice *shown = m_second->undoNotice();
    ASSERT_TRUE(shown->isVisible());
    EXPECT_FALSE(m_main->undoNotice()->isVisible());
    ASSERT_TRUE(shown->toast() && shown->undoButton());
    EXPECT_EQ(shown->toast()->message(), QStringLiteral("메모 1개를 삭제했어요"));
    EXPECT_EQ(shown->undoButton()->text(), QStringLiteral("되돌리기"));
    EXPECT_EQ(shown->undoButton()->buttonStyle().size, 12.5);
    EXPECT_EQ(shown->geometry().bottom() + 1, m_second->height() - UndoNotice::bottomDistance);
    EXPECT_EQ(shown->geometry().center().x(), m_second->rect().center().x());
    EXPECT_EQ(shown->undoButton()->geometry().left() - shown->toast()->geometry().right() - 1,
              UndoNotice::spacing);
    EXPECT_EQ(m_second->childAt(shown->geometry().center() + QPoint(shown->width() / 2 - 4, 0)),
              shown->undoButton()) << "the button takes clicks above the other overlays";

    activate(m_main.get());
    EXPECT_TRUE(m_main->undoNotice()->isVisible());
    EXPECT_FALSE(shown->isVisible());

    QTest::mouseClick(m_main->undoNotice()->undoButton(), Qt::LeftButton);
    EXPECT_FALSE(deletions.isPending());
    EXPECT_FALSE(m_main->undoNotice()->isVisible());
    EXPECT_FALSE(committed);
}

// Qt's painter complaints, collected while a test runs.
QStringList &painterWarnings()
{
    static QStringList warnings;
    return warnings;
}

void collectPainterWarnings(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (message.contains(QLatin1String("Painter")) || message.contains(QLatin1String("painter")))
        painterWarnings().append(message);
}

// The deletion's notice and the status toast fade in and out while the window paints them:
// every frame of the fade draws them without a painter complaint (a fade over the toast's own
// shadow used to paint the toast with two painters at once, some twenty complaints a deletion).
TEST_F(WindowRelaysTest, FadingToastsPaintWithoutPainterComplaints)
{
    design::AppTheme::setInstantAnimations(false);
    painterWarnings().clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectPainterWarnings);

    app::UndoableDeletion &deletions = state().undoableDeletion();
    deletions.schedule(QStringLiteral("메모 1개를 삭제했어요"), {QStringLiteral("m1")}, {}, {}, [] {});
    UndoNotice *notice = m_second->undoNotice();
    ASSERT_TRUE(notice->isVisible());
    // Half way in, then at rest.
    m_second->grab();
    EXPECT_TRUE(quorlin::test::processEventsUntil([&] {
        m_second->repaint();
        return notice->geometry() == notice->restingGeometry();
    }));
    m_second->grab();

    m_second->showStatusToast(QStringLiteral("메모를 삭제했어요"), design::QuorlinToast::Kind::success);
    m_second->grab();
    QTest::mouseClick(notice->undoButton(), Qt::LeftButton);
    m_second->grab();
    EXPECT_TRUE(quorlin::test::processEventsUntil([&] {
        m_second->repaint();
        return !notice->isVisible();
    }));

    qInstallMessageHandler(previous);
    EXPECT_TRUE(painterWarnings().isEmpty()) << painterWarnings().join('\n').toStdString();
}

} // namespace
} // namespace quorlin::ui::window
