// The route opener over a real application state, workspace and database, without widgets:
// requests, route openers, the sidebar's and palette's choices, and what they write.
#include "capture/composerdrafts.h"
#include "platform/appcommands.h"
#include "storage/appdatabase.h"
#include "storage/databasequeue.h"
#include "support/heldqueue.h"
#include "ui/window/routing/routeopener.h"
#include "ui/window/windowfixture.h"
#include "workspace/panetabs.h"
#include "workspace/routefixtures.h"
#include "workspace/windowtabs.h"

#include <QSignalSpy>
#include <QUrl>

namespace quorlin::ui::window {
namespace {

using workspace::AppRoute;
using workspace::AppTab;
using workspace::LibraryItem;
using workspace::TabGroup;

// The fixture drives a RouteOpener with real tabs and lookups in the real database, while the
// window's own parts are replaced by callbacks that write a line into m_calls. Tests set the tab
// group, call the opener and then compare the group, the window state and those lines. Titles
// looked up in the database arrive only after settleStorage().
class RouteOpenerTest : public windowtest::WindowFixture {
protected:
    void SetUp() override
    {
        // The base must be set up first, because the state, the workspace and its main window are
        // all used right after it.
        WindowFixture::SetUp();
        m_state = std::make_unique<MainWindowState>(workspace::WindowId::main(), tabs(), &state(),
                                                    &space());
        // Onboarding holds waiting requests back, so it is off by default and the request test
        // switches it on itself.
        m_state->showOnboarding = false;
        RouteOpener::Setup setup;
        setup.state = m_state.get();
        setup.drafts = &m_drafts;
        setup.lookups = workspace::databaseTitleLookups(state().database().dbQueue());
        setup.openSettings = [this](const std::optional<SettingsPage> &page) {
            // The hook runs before the call is noted and before the settings page is set, so a
            // test can look at the application in the middle of a request.
            if (m_whileOpening)
                m_whileOpening();
            m_calls.append(QStringLiteral("settings ") + (page ? settingsPageName(*page) : QStringLiteral("-")));
            m_state->openSettings(page);
        };
        setup.closeSettings = [this] {
            m_calls.append(QStringLiteral("closeSettings"));
            m_state->settingsPage.reset();
        };
        setup.showPalette = [this](const QString &) {
            if (m_whileOpening)
                m_whileOpening();
            m_calls.append(QStringLiteral("palette"));
        };
        setup.showStatusToast = [this](const QString &message, design::QuorlinToast::Kind kind) {
            // The kind of toast becomes a suffix, " ok" or " fail", so one string comparison
            // covers both the text and the kind.
            m_calls.append(QStringLiteral("toast ") + message
                           + (kind == design::QuorlinToast::Kind::success ? QStringLiteral(" ok")
                                                                          : QStringLiteral(" fail")));
        };
        m_opener = std::make_unique<RouteOpener>(std::move(setup));
    }

    workspace::WindowTabs *tabs() { return space().window(workspace::WindowId::main()); }
    TabGroup group() { return tabs()->activePaneTabs()->group(); }
    // active is a position in the list and not an id. It must be within range, so the list may not
    // be empty.
    void setGroup(const QList<AppTab> &tabsInOrder, qsizetype active)
    {
        tabs()->setActiveGroup(TabGroup(tabsInOrder, tabsInOrder[active].id));
    }
    void storeWiki(const storage::Wiki &page)
    {
        ASSERT_TRUE(state().database().dbQueue().write([&](storage::SqlConnection &db) { page.save(db); }).ok());
    }

    capture::ComposerDrafts m_drafts;
    std::unique_ptr<MainWindowState> m_state;
    // Declared after the drafts and the window state, to which the opener holds bare pointers.
    // Members are destroyed in reverse order, so the opener goes before them.
    std::unique_ptr<RouteOpener> m_opener;
    QStringList m_calls;
    std::function<void()> m_whileOpening; // called as the settings or the palette open
};

TEST_F(RouteOpenerTest, OpenRouteReplacesTheActiveTabInOneWriteThenTakesTheLookedUpTitle)
{
    storeWiki(quorlin::test::wikiRecord(QStringLiteral("W1"), QStringLiteral("현재 제목")));
    // The active tab is the second one and has a back stack. This shows that the opener replaces
    // the active tab and not the first, keeps its id and drops its history.
    AppTab first(AppRoute::convos());
    AppTab active(AppRoute::home());
    active.pushRoute(AppRoute::wiki());
    setGroup({first, active}, 1);
    m_state->settingsPage = SettingsPage::ai;
    QSignalSpy writes(tabs()->activePaneTabs(), &workspace::PaneTabs::groupChanged);

    // The route carries an older copy of W1 than the database does, so the title shows whether it
    // came from the route or from the lookup.
    const AppRoute page = AppRoute::wikiDetail(quorlin::test::wikiRecord(QStringLiteral("W1"), QStringLiteral("옛 제목")));
    m_opener->openRoute(page);

    EXPECT_EQ(writes.count(), 1);
    ASSERT_EQ(group().tabs.size(), 2);
    const AppTab tab = *group().activeTab();
    EXPECT_EQ(tab.id, active.id);
    EXPECT_EQ(tab.route, page);
    EXPECT_TRUE(tab.backStack.isEmpty());
    // Titled at once by the page the route carries; the current title is read off the GUI
    // thread and follows in a write of its own.
    EXPECT_EQ(tab.title, QStringLiteral("옛 제목"));
    EXPECT_EQ(m_calls, QStringList{QStringLiteral("closeSettings")});
    EXPECT_EQ(m_opener->activeDestination(), platform::SidebarDestination::wiki);
    settleStorage();
    EXPECT_EQ(group().activeTab()->title, QStringLiteral("현재 제목"));
    EXPECT_EQ(writes.count(), 2);
}

// The title is never read on the GUI thread: while the queue is held (as by a write that waits on
// another program's lock), opening a memo, a page or a conversation returns at once, titled by
// what the route carries, and the current titles follow once the queue is free.
TEST_F(RouteOpenerTest, OpeningRoutesNeverWaitsForTheDatabase)
{
    storeWiki(quorlin::test::wikiRecord(QStringLiteral("W1"), QStringLiteral("현재 위키")));
    saveMemo(QStringLiteral("S1"), QStringLiteral("현재 메모"));
    setGroup({AppTab(AppRoute::home())}, 0);
    const AppRoute memo = AppRoute::source(quorlin::test::memoRecord(QStringLiteral("S1"), QStringLiteral("옛 메모")));
    const AppRoute page = AppRoute::wikiDetail(quorlin::test::wikiRecord(QStringLiteral("W1"), QStringLiteral("옛 위키")));

    // From here to the release no lookup can run. An opening that waited for one would block this
    // thread until the hold reaches its limit, which is what outlastedTheLimit() reports.
    quorlin::test::HeldDatabaseQueue held(state().database().dbQueue());
    m_opener->openRoute(memo);
    EXPECT_EQ(group().activeTab()->title, QStringLiteral("옛 메모"));
    m_opener->openInNewTab(page);
    EXPECT_EQ(group().activeTab()->title, QStringLiteral("옛 위키"));
    m_opener->openInNewTab(AppRoute::chat(QStringLiteral("C1")));
    // A chat route carries only an id and no title, so the tab starts with the general name for a
    // conversation.
    EXPECT_EQ(group().activeTab()->title, QStringLiteral("대화"));
    held.release();
    EXPECT_FALSE(held.outlastedTheLimit()) << "an opening waited for the database";

    settleStorage();
    ASSERT_EQ(group().tabs.size(), 3);
    EXPECT_EQ(group().tabs[0].title, QStringLiteral("현재 메모"));
    EXPECT_EQ(group().tabs[1].title, QStringLiteral("현재 위키"));
}

TEST_F(RouteOpenerTest, AComposerWithADraftIsNeverReplaced)
{
    struct Case {
        const char *name;
        QString text;
        QList<QUrl> attachments;
        bool keepsComposer;
    } cases[] = {
        {"noDraft", QString(), {}, false},
        {"whitespaceOnly", QStringLiteral("  \n\t"), {}, false},
        {"text", QStringLiteral("생각"), {}, true},
        {"attachmentOnly", QString(), {QUrl::fromLocalFile(QStringLiteral("/tmp/a.pdf"))}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The drafts live as long as the test, so a new key for each case keeps one case's text or
        // attachments out of the next.
        const QString key = QUuid::createUuid().toString();
        // A null text means that setText is not called at all, which differs from storing an empty
        // one. In the attachment case the draft therefore has files and no text ever set.
        if (!c.text.isNull())
            m_drafts.setText(key, c.text);
        if (!c.attachments.isEmpty())
            m_drafts.setAttachments(key, c.attachments);
        AppTab composer(AppRoute::compose(key));
        AppTab after(AppRoute::convos());
        setGroup({composer, after}, 0);

        m_opener->openRoute(AppRoute::memories(LibraryItem::today()));

        const TabGroup now = group();
        if (c.keepsComposer) {
            // The library opens in a new tab right behind the composer and ahead of the tab that
            // followed it, so the order is composer, library, conversations. Without a draft,
            // which includes text of whitespace only, the composer's tab is reused with its id.
            ASSERT_EQ(now.tabs.size(), 3);
            EXPECT_EQ(now.tabs[0].route, AppRoute::compose(key));
            EXPECT_EQ(now.tabs[1].route, AppRoute::memories(LibraryItem::today()));
            EXPECT_EQ(now.activeId, now.tabs[1].id);
            EXPECT_EQ(now.tabs[1].title, QStringLiteral("오늘"));
        } else {
            ASSERT_EQ(now.tabs.size(), 2);
            EXPECT_EQ(now.tabs[0].id, composer.id);
            EXPECT_EQ(now.tabs[0].route, AppRoute::memories(LibraryItem::today()));
        }
    }
}

TEST_F(RouteOpenerTest, OpenWikiPushesAnExistingPageAndFallsBackToTheList)
{
    storeWiki(quorlin::test::wikiRecord(QStringLiteral("W1"), QStringLiteral("주제")));
    AppTab tab(AppRoute::convos());
    tab.pushRoute(AppRoute::home());
    setGroup({tab}, 0);

    // Only the id is given, so the page has to be read from the database before the tab can
    // change. Once found it is pushed, which puts home on top of the conversations in the back
    // stack.
    m_opener->openWiki(QStringLiteral("W1"));
    settleStorage();
    AppTab now = *group().activeTab();
    EXPECT_EQ(now.route.kind(), AppRoute::Kind::wikiDetail);
    EXPECT_EQ(now.route.wikiRecord()->id, QStringLiteral("W1"));
    EXPECT_EQ(now.backStack, (QList<AppRoute>{AppRoute::convos(), AppRoute::home()}));
    EXPECT_EQ(now.title, QStringLiteral("주제"));

    // An unknown id gives no page to push. The tab is reset to the wiki list, so the three routes
    // it had collected are dropped.
    m_opener->openWiki(QStringLiteral("gone"));
    settleStorage();
    now = *group().activeTab();
    EXPECT_EQ(now.route, AppRoute::wiki());
    EXPECT_TRUE(now.backStack.isEmpty());
}

TEST_F(RouteOpenerTest, RequestsAreTakenBeforeTheyRunAndWaitForTheGate)
{
    struct Case {
        const char *name;
        platform::AppRequest request;
        std::optional<AppRoute> route;
        QStringList calls;
    } cases[] = {
        {"settingsPage", platform::AppRequest::settings(platform::SettingsPage::ai), std::nullopt,
         {QStringLiteral("settings ai")}},
        {"convos", platform::AppRequest::showDestination(platform::SidebarDestination::convos), AppRoute::convos(), {}},
        {"memories", platform::AppRequest::showDestination(platform::SidebarDestination::memories),
         AppRoute::memories(LibraryItem::all()), {}},
        {"wiki", platform::AppRequest::showDestination(platform::SidebarDestination::wiki), AppRoute::wiki(), {}},
        {"newChat", platform::AppRequest::newChat(), AppRoute::home(), {}},
        {"palette", platform::AppRequest::commandPalette(), std::nullopt, {QStringLiteral("palette")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case begins on a composer without a draft, which may be replaced, so the expected
        // route ends up in the active tab and the group changes once.
        setGroup({AppTab(AppRoute::compose(QStringLiteral("k")))}, 0);
        m_calls.clear();
        m_state->showOnboarding = true;
        platform::AppCommands::instance().request(c.request);
        QCoreApplication::processEvents();
        // With onboarding up the opener declines, and the request must stay where it is so that it
        // can still run once the gate opens.
        EXPECT_FALSE(m_opener->takeRequest());
        EXPECT_EQ(platform::AppCommands::instance().waiting(), c.request) << "taken under the gate";

        m_state->showOnboarding = false;
        int runs = 0;
        // While it runs nothing waits: a second window hearing of it finds nothing to run.
        const auto whileRunning = [&] {
            EXPECT_FALSE(platform::AppCommands::instance().waiting().has_value());
            EXPECT_FALSE(m_opener->takeRequest());
            ++runs;
        };
        // Settings and the palette report through this hook, while the other requests show as a
        // change of the tab group. Each case fires just one of the two, hence exactly one run.
        m_whileOpening = whileRunning;
        // The connection hangs on this local object and ends with the round, so a later case
        // cannot call a lambda whose counter is gone. The hook is cleared below for the same
        // reason.
        QObject context;
        QObject::connect(tabs()->activePaneTabs(), &workspace::PaneTabs::groupChanged, &context, whileRunning);
        EXPECT_TRUE(m_opener->takeRequest());
        EXPECT_EQ(runs, 1);
        EXPECT_FALSE(m_opener->takeRequest());
        m_whileOpening = {};
        EXPECT_EQ(m_calls, c.calls);
        if (c.route) {
            EXPECT_EQ(group().activeTab()->route, *c.route);
        }
        // The settings case leaves its page open. Opening a route would then close it first and
        // add a closeSettings line that the next case does not expect.
        m_state->settingsPage.reset();
    }
}

TEST_F(RouteOpenerTest, SidebarAndPaletteChoices)
{
    setGroup({AppTab(AppRoute::convos())}, 0);
    m_state->settingsPage = SettingsPage::storage;
    m_opener->openNewMemoTab();
    EXPECT_TRUE(m_state->settingsPage.has_value()) << "a new memo leaves the settings page";
    ASSERT_EQ(group().tabs.size(), 2);
    const AppTab memo = *group().activeTab();
    EXPECT_EQ(memo.route.kind(), AppRoute::Kind::compose);
    EXPECT_FALSE(QUuid(memo.route.text()).isNull());
    // The composer's route holds the key of its draft, which is an id of its own and not that of
    // the tab.
    EXPECT_NE(QUuid(memo.route.text()), memo.id);
    EXPECT_EQ(memo.title, QStringLiteral("새 메모"));
    EXPECT_EQ(m_drafts.draft(memo.route.text()).folder, std::nullopt);
    EXPECT_EQ(m_opener->activeDestination(), platform::SidebarDestination::memories);

    m_opener->openInNewTab(AppRoute::chat(QStringLiteral("nope")));
    // Opening a route in a new tab closes the settings page, as the new memo above did. The
    // conversation does not exist, but the tab still opens under the general name.
    EXPECT_FALSE(m_state->settingsPage.has_value());
    EXPECT_EQ(group().tabs.size(), 3);
    EXPECT_EQ(group().activeTab()->title, QStringLiteral("대화"));
    EXPECT_EQ(m_opener->activeDestination(), platform::SidebarDestination::convos);

    m_calls.clear();
    setGroup({AppTab(AppRoute::home())}, 0);
    m_opener->createItem(platform::SidebarDestination::wiki);
    EXPECT_TRUE(m_state->handOver->startMemoSelection);
    EXPECT_EQ(group().activeTab()->route, AppRoute::memories(LibraryItem::all()));
    EXPECT_EQ(m_calls, QStringList{QStringLiteral("toast 위키로 엮을 메모를 고르세요 ok")});

    struct Case {
        PaletteCommand command;
        AppRoute route;
    } commands[] = {
        {PaletteCommand::newChat, AppRoute::home()},
        {PaletteCommand::allMemories, AppRoute::memories(LibraryItem::all())},
        {PaletteCommand::todayMemories, AppRoute::memories(LibraryItem::today())},
        {PaletteCommand::wikiList, AppRoute::wiki()},
        {PaletteCommand::conversationList, AppRoute::convos()},
    };
    for (const Case &c : commands) {
        // Every command replaces the route of the one tab, so the count stays at 1 through all
        // five. None of them may open a tab of its own.
        m_opener->runPaletteCommand(c.command);
        EXPECT_EQ(group().activeTab()->route, c.route);
        EXPECT_EQ(group().tabs.size(), 1);
    }
    m_calls.clear();
    m_opener->runPaletteCommand(PaletteCommand::settings);
    // The command names no settings page, which the fixture notes as a dash.
    EXPECT_EQ(m_calls, QStringList{QStringLiteral("settings -")});
}

// What the window's rows and screens ask runs after their own handler has returned, and not at
// all once the window's navigator is gone.
TEST_F(RouteOpenerTest, WorkForLaterRunsAfterTheCallerAndNeverWithoutTheOpener)
{
    int runs = 0;
    m_opener->later([&](RouteOpener &opener) {
        EXPECT_EQ(&opener, m_opener.get());
        ++runs;
    });
    EXPECT_EQ(runs, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
    m_opener->later([&](RouteOpener &) { ++runs; });
    // The opener goes away while the second piece of work is still queued. Processing the events
    // must then drop it, so the count stays at 1.
    m_opener.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
}

TEST_F(RouteOpenerTest, NoPaneMeansNoTabEdit)
{
    // The opener looks at this shared state on each call, so clearing it here reaches the one
    // already built. Each opening must cope with the missing tabs, and openWiki must do so again
    // when its database answer comes back, which is why the storage is settled.
    m_state->windowTabs = nullptr;
    m_opener->openRoute(AppRoute::convos());
    m_opener->openInNewTab(AppRoute::convos());
    m_opener->openNewMemoTab();
    m_opener->openWiki(QStringLiteral("gone"));
    settleStorage();
    // With no tab to ask, the current route is given as home, so callers always get a route.
    EXPECT_EQ(m_opener->currentRoute(), AppRoute::home());
}

} // namespace
} // namespace quorlin::ui::window
