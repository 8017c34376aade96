// The routed content of a pane over a real application state, workspace and database: which
// screen each route gets and when it is made again, navigation inside the tab, the composer's
// save, a chat started from home, memo selection for a wiki page, and opening beside.
#include "app/appstate.h"
#include "chat/chatstarter.h"
#include "platform/settings.h"
#include "storage/appdatabase.h"
#include "storage/databasequeue.h"
#include "storage/sourcerepository.h"
#include "ui/design/containers/quorlinemptystate.h"
#include "ui/detail/sourcedetailmodel.h"
#include "ui/detail/sourcedetailview.h"
#include "ui/editors/richmemoeditor.h"
#include "ui/window/screens/recordingstubscreen.h"
#include "ui/window/routing/routedcontent.h"
#include "ui/window/routing/routeopener.h"
#include "ui/window/routing/screenservices.h"
#include "ui/window/windowfixture.h"
#include "workspace/panetabs.h"
#include "workspace/routefixtures.h"
#include "workspace/tabgroup.h"
#include "workspace/windowtabs.h"

#include "support/eventpolls.h"

#include <QLineEdit>
#include <QMutex>
#include <QSignalSpy>
#include <QThread>

#include <sqlite3.h>

namespace quorlin::ui::window {
namespace {

using workspace::AppRoute;
using workspace::AppTab;
using workspace::LibraryItem;
using workspace::PaneId;
using workspace::TabGroup;
using quorlin::test::memoRecord;
using quorlin::test::wikiRecord;

// The fixture puts a RoutedContent on one pane of the main window and collects what it asks of
// that window as toast texts and close requests. A test usually puts a tab in the pane, builds the
// content, calls a handler recorded by the stub screen, then reads the tab group back to see what
// was written.
class RoutedContentTest : public windowtest::WindowFixture {
protected:
    workspace::WindowTabs *tabs() { return space().window(workspace::WindowId::main()); }
    TabGroup group(const PaneId &pane) { return tabs()->paneTabs(pane)->group(); }
    // The active tab is dereferenced unchecked, so the pane must have one. The result is a copy:
    // it shows the tab at the time of the call, and a test asks again after each navigation.
    AppTab activeTab(const PaneId &pane) { return *group(pane).activeTab(); }

    // With no factory given, the screens come out as RecordingStubScreen, which is what stub() and
    // settled() look for. With no start given, a home question goes through the real start and
    // writes a conversation to the database. Two callbacks capture the fixture, so tests keep the
    // content as a local that ends before it.
    std::unique_ptr<RoutedContent> content(const PaneId &pane, RoutedContent::StartConversation start = {},
                                           const ScreenFactory *screens = nullptr)
    {
        RoutedContent::Setup setup;
        setup.tabs = tabs();
        setup.workspace = &space();
        setup.windowId = workspace::WindowId::main();
        setup.pane = pane;
        setup.appState = &state();
        setup.showToast = [this](const QString &message, design::QuorlinToast::Kind) { m_toasts.append(message); };
        setup.requestClose = [this](const QUuid &tab) { m_closeRequests.append(tab); };
        setup.startConversation = std::move(start);
        setup.screens = screens;
        return std::make_unique<RoutedContent>(std::move(setup));
    }
    // Replaces the whole group by this one tab, made active through its own id. Other tabs of the
    // pane are dropped, and the only back stack left is the one the given tab brings. Content
    // already built on the pane follows the change.
    void showIn(const PaneId &pane, const AppTab &tab)
    {
        tabs()->paneTabs(pane)->changeGroup([&](TabGroup &g) { g = TabGroup({tab}, tab.id); });
    }
    // The cast gives null while something other than a stub is up, such as the loading page of a
    // memo. settled() relies on that null to know that it must go on waiting.
    static RecordingStubScreen *stub(const RoutedContent &shown)
    {
        return qobject_cast<RecordingStubScreen *>(shown.screen());
    }
    // The screen once a memo's row, read on a worker, is back; the others are there at once.
    static RecordingStubScreen *settled(const RoutedContent &shown)
    {
        // A function that returns a value cannot use ASSERT_TRUE, so a timeout is recorded here
        // and null is returned. Callers wrap the call in ASSERT_TRUE to stop before they
        // dereference it.
        EXPECT_TRUE(quorlin::test::processEventsUntil([&] { return stub(shown) != nullptr; }));
        return stub(shown);
    }
    void store(const storage::Source &memo)
    {
        // ASSERT_TRUE leaves only this helper. A failed write marks the test as failed, but the
        // test body goes on after the call.
        ASSERT_TRUE(state().database().dbQueue().write([&](storage::SqlConnection &db) { memo.save(db); }).ok());
    }
    void remove(const QString &table, const QString &id)
    {
        ASSERT_TRUE(state().database().dbQueue().write([&](storage::SqlConnection &db) {
            // The table name goes into the text because SQL parameters stand for values and not
            // for identifiers; the id is bound as a value.
            db.execute(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(table), {id});
        }).ok());
    }

    QStringList m_toasts;
    // Ids of the tabs the content asked to close. The callback only notes them and closes nothing,
    // so the tab is still in its group when a test compares the ids.
    QList<QUuid> m_closeRequests;
};

// A folder of nullopt makes a memo outside any folder, for which going back ends in all memos. A
// nested folder is one string with slashes, such as "일/회의".
storage::Source memoIn(const QString &id, const QString &title, const std::optional<QString> &folder)
{
    storage::Source memo = memoRecord(id, title);
    memo.folder = folder;
    return memo;
}

// The identity rule: a screen is made again only when the case or the thing shown changes, so a
// retitle, or a memo copy refreshed in place, keeps what was typed into it.
TEST_F(RoutedContentTest, AScreenIsMadeAgainOnlyWhenItsIdentityChanges)
{
    const storage::Source memo = memoRecord(QStringLiteral("m1"), QStringLiteral("처음 제목"));
    // The copy keeps the id m1 and changes only the title, so the two routes carry different
    // records of the same memo. That pair separates a change of content from a change of identity.
    storage::Source renamed = memo;
    renamed.title = QStringLiteral("바뀐 제목");
    struct Case {
        const char *name;
        AppRoute from;
        AppRoute to;
        bool rebuilt;
    };
    const QList<Case> cases{
        {"same conversation", AppRoute::chat(QStringLiteral("c1")), AppRoute::chat(QStringLiteral("c1")), false},
        {"other conversation", AppRoute::chat(QStringLiteral("c1")), AppRoute::chat(QStringLiteral("c2")), true},
        {"other draft", AppRoute::compose(QStringLiteral("d1")), AppRoute::compose(QStringLiteral("d2")), true},
        {"other library", AppRoute::memories(LibraryItem::all()), AppRoute::memories(LibraryItem::today()), true},
        {"other folder", AppRoute::memories(LibraryItem::folder(QStringLiteral("a"))),
         AppRoute::memories(LibraryItem::folder(QStringLiteral("b"))), true},
        {"memo copy refreshed", AppRoute::source(memo), AppRoute::source(renamed), false},
        {"other memo", AppRoute::source(memo), AppRoute::source(memoRecord(QStringLiteral("m2"), {})), true},
        {"other wiki page", AppRoute::wikiDetail(wikiRecord(QStringLiteral("w1"), QStringLiteral("가"))),
         AppRoute::wikiDetail(wikiRecord(QStringLiteral("w2"), QStringLiteral("나"))), true},
        {"home stays home", AppRoute::home(), AppRoute::home(), false},
        {"other case", AppRoute::convos(), AppRoute::wiki(), true},
    };
    const PaneId pane = tabs()->activePane();
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        // The tab stays in a local because its id is needed again for the retitle; the pane holds
        // its own copy.
        AppTab tab(each.from);
        showIn(pane, tab);
        auto shown = content(pane);
        ASSERT_TRUE(settled(*shown));
        // The typed text marks this very screen. It survives only if the same widget stays, while
        // a newly made screen starts with an empty field.
        stub(*shown)->field()->setText(QStringLiteral("쓰던 글"));
        // A retitle alone never makes the screen again.
        tabs()->paneTabs(pane)->changeGroup([&](TabGroup &g) { g.setTitle(tab.id, QStringLiteral("새 제목")); });
        EXPECT_EQ(shown->buildCount(), 1);
        // Only the route is written, in place, so the tab keeps its id. A second build can then
        // come from the route alone and not from the pane showing another tab.
        tabs()->paneTabs(pane)->changeGroup([&](TabGroup &g) { g.tabs[0].route = each.to; });
        ASSERT_TRUE(settled(*shown));
        // The first showing counts as one build. Going from c1 to c2 makes it 2 and empties the
        // field; going from m1 to the retitled m1 leaves it at 1 with the typed text still there.
        EXPECT_EQ(shown->buildCount(), each.rebuilt ? 2 : 1);
        EXPECT_EQ(stub(*shown)->field()->text(), each.rebuilt ? QString() : QStringLiteral("쓰던 글"));
        // The count is 1 after a rebuild too, so the replaced screen is not kept beside the new
        // one.
        EXPECT_EQ(shown->count(), 1);
    }
}

TEST_F(RoutedContentTest, EachRouteGetsTheHandlersOfItsScreen)
{
    const PaneId pane = tabs()->activePane();
    struct Case {
        AppRoute route;
        // Names of the handlers that must be set. The order has no meaning, since the check below
        // only asks whether a name is in the list.
        QStringList handlers;
    };
    const QList<Case> cases{
        {AppRoute::compose(QStringLiteral("d")), {"saved", "saveFailed", "dismiss"}},
        {AppRoute::chat(QStringLiteral("c")), {"openSource", "openWiki", "newChat"}},
        {AppRoute::memories(LibraryItem::all()),
         {"openSource", "navigate", "openInNewTab", "openWikiById", "newMemo", "chatAbout"}},
        {AppRoute::source(memoRecord(QStringLiteral("m"), {})), {"back"}},
        {AppRoute::wikiDetail(wikiRecord(QStringLiteral("w"), QStringLiteral("가"))), {"openSource", "openWiki", "back"}},
        {AppRoute::home(), {"submit", "openConversation"}},
        {AppRoute::convos(), {"openConversation", "newChat", "openInNewTab"}},
        {AppRoute::wiki(), {"openWiki", "createWiki", "openInNewTab", "openWikiById"}},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(RecordingStubScreen::screenName(each.route.kind()).toStdString());
        showIn(pane, AppTab(each.route));
        auto shown = content(pane);
        ASSERT_TRUE(settled(*shown));
        const ScreenContext &made = stub(*shown)->context();
        const ScreenHandlers &h = made.handlers;
        // All fifteen handlers are listed, so one set by mistake fails as surely as one left out.
        // For home, submit and openConversation must be set and the other thirteen must be empty.
        const QList<std::pair<QString, bool>> set{
            {"openSource", bool(h.openSource)}, {"openWiki", bool(h.openWiki)}, {"navigate", bool(h.navigate)},
            {"back", bool(h.back)}, {"submit", bool(h.submit)}, {"openConversation", bool(h.openConversation)},
            {"newChat", bool(h.newChat)}, {"createWiki", bool(h.createWiki)}, {"saved", bool(h.saved)},
            {"saveFailed", bool(h.saveFailed)}, {"dismiss", bool(h.dismiss)}, {"openInNewTab", bool(h.openInNewTab)},
            {"openWikiById", bool(h.openWikiById)}, {"newMemo", bool(h.newMemo)}, {"chatAbout", bool(h.chatAbout)}};
        for (const auto &[name, present] : set)
            EXPECT_EQ(present, each.handlers.contains(name)) << name.toStdString();
        // The find scope is the pane's id in upper case without braces, so it differs from pane to
        // pane and stays the same whichever screen the pane shows.
        EXPECT_EQ(made.findScope, pane.raw.toString(QUuid::WithoutBraces).toUpper());
        // The screen's services are the application state's.
        ASSERT_TRUE(made.services);
        // This compares addresses: the screen must work on the application state's own repository
        // object and not on another one over the same data.
        EXPECT_EQ(made.services->compose.sources, &state().sourceRepository());
    }
}

TEST_F(RoutedContentTest, ScreensStartFromTheStoredPreferencesOrTheirDefaults)
{
    const PaneId pane = tabs()->activePane();
    // No tab is put in the pane first, so this is the screen of the window's initial tab, made
    // before anything is stored. It is copied from at once, without settled(), since it is not a
    // memo.
    auto shown = content(pane);
    const ScreenPreferences defaults = stub(*shown)->context().preferences;
    EXPECT_EQ(defaults.chatHintSends, 0);
    EXPECT_EQ(defaults.memoSortOrder, QStringLiteral("captured"));
    EXPECT_FALSE(defaults.memoCompactRows);
    EXPECT_EQ(defaults.wikiLayout, QStringLiteral("list"));
    EXPECT_EQ(defaults.wikiSort, QStringLiteral("recent"));

    // The settings are written while the first screen is up, and the route change below then makes
    // a new one. Preferences are read as a screen is made, so the same content hands the new
    // values to the next screen without being built again.
    platform::Settings::setValue(QStringLiteral("chatHintSends"), 3);
    platform::Settings::setValue(QStringLiteral("memoSortOrder"), QStringLiteral("title"));
    platform::Settings::setValue(QStringLiteral("memoCompactRows"), true);
    platform::Settings::setValue(QStringLiteral("wikiLayout"), QStringLiteral("map"));
    platform::Settings::setValue(QStringLiteral("wikiSort"), QStringLiteral("title"));
    showIn(pane, AppTab(AppRoute::wiki()));
    const ScreenPreferences stored = stub(*shown)->context().preferences;
    EXPECT_EQ(stored.chatHintSends, 3);
    EXPECT_EQ(stored.memoSortOrder, QStringLiteral("title"));
    EXPECT_TRUE(stored.memoCompactRows);
    EXPECT_EQ(stored.wikiLayout, QStringLiteral("map"));
    EXPECT_EQ(stored.wikiSort, QStringLiteral("title"));
}

TEST_F(RoutedContentTest, LibraryAndMemoNavigationPushesAndGoesBackWithTheFolderFallback)
{
    const PaneId pane = tabs()->activePane();
    const storage::Source filed = memoIn(QStringLiteral("m1"), QStringLiteral("회의록"), QStringLiteral("일/회의"));
    const storage::Source loose = memoIn(QStringLiteral("m2"), QStringLiteral("낙서"), std::nullopt);
    store(filed);
    store(loose);

    showIn(pane, AppTab(AppRoute::memories(LibraryItem::today())));
    auto shown = content(pane);
    // The spy starts after the tab is in place and the content is built, so it counts only the
    // write made by the navigation.
    QSignalSpy writes(tabs()->paneTabs(pane), &workspace::PaneTabs::groupChanged);
    // The stub is fetched anew for each call, here and below, because a handler that navigates
    // replaces the screen. A pointer or context reference kept from before would belong to the old
    // one.
    stub(*shown)->context().handlers.openSource(filed);
    ASSERT_TRUE(settled(*shown));
    // The new route, its title and the entry for going back arrive in a single write, so a
    // listener never sees the memo under the library's title.
    EXPECT_EQ(writes.count(), 1);
    EXPECT_EQ(activeTab(pane).route, AppRoute::source(filed));
    EXPECT_EQ(activeTab(pane).title, QStringLiteral("회의록"));
    // The label names the route below the memo, here today's library. The memo's own folder would
    // have given "회의", which is used only when there is nothing to go back to.
    EXPECT_EQ(stub(*shown)->context().backLabel, QStringLiteral("오늘"));
    stub(*shown)->context().handlers.back();
    EXPECT_EQ(activeTab(pane).route, AppRoute::memories(LibraryItem::today()));
    EXPECT_TRUE(activeTab(pane).backStack.isEmpty());

    // Without a back stack (a memo opened by a drop): the folder's last name, then its library.
    struct Case {
        storage::Source memo;
        QString label;
        AppRoute fallback;
    };
    // For the folder "일/회의" the label is the part after the last slash, "회의", while going back
    // opens the library of the whole path. A memo without a folder gets the label for all memos
    // and the library of all of them.
    for (const Case &each : {Case{filed, QStringLiteral("회의"), AppRoute::memories(LibraryItem::folder(QStringLiteral("일/회의")))},
                             Case{loose, RoutedContent::allMemosLabel, AppRoute::memories(LibraryItem::all())}}) {
        SCOPED_TRACE(each.memo.id.toStdString());
        showIn(pane, AppTab(AppRoute::source(each.memo)));
        ASSERT_TRUE(settled(*shown));
        EXPECT_EQ(stub(*shown)->context().backLabel, each.label);
        stub(*shown)->context().handlers.back();
        EXPECT_EQ(activeTab(pane).route, each.fallback);
    }

    // The library's own navigation resets the tab.
    showIn(pane, AppTab(AppRoute::memories(LibraryItem::all())));
    stub(*shown)->context().handlers.openSource(loose);
    ASSERT_TRUE(settled(*shown));
    stub(*shown)->context().handlers.back();
    stub(*shown)->context().handlers.navigate(LibraryItem::inbox());
    EXPECT_EQ(activeTab(pane).route, AppRoute::memories(LibraryItem::inbox()));
    EXPECT_TRUE(activeTab(pane).backStack.isEmpty());
}

TEST_F(RoutedContentTest, WikiPagesStackAndFallBackToTheWikiList)
{
    const PaneId pane = tabs()->activePane();
    const storage::Wiki first = wikiRecord(QStringLiteral("w1"), QStringLiteral("첫 위키"));
    const storage::Wiki second = wikiRecord(QStringLiteral("w2"), QStringLiteral("둘째 위키"));
    showIn(pane, AppTab(AppRoute::wiki()));
    auto shown = content(pane);
    stub(*shown)->context().handlers.openWiki(first);
    // A page opened from the list is labelled with the title of the list's tab. The separate label
    // for all wiki pages appears only when the tab has no back stack, as checked further down.
    EXPECT_EQ(stub(*shown)->context().backLabel, workspace::tabTitle(AppRoute::wiki()));
    stub(*shown)->context().handlers.openWiki(second);
    EXPECT_EQ(stub(*shown)->context().backLabel, QStringLiteral("첫 위키"));
    // One step back takes one route off: the stack held the list and the first page, so the first
    // page comes back and not the list.
    stub(*shown)->context().handlers.back();
    EXPECT_EQ(activeTab(pane).route, AppRoute::wikiDetail(first));

    showIn(pane, AppTab(AppRoute::wikiDetail(second)));
    EXPECT_EQ(stub(*shown)->context().backLabel, RoutedContent::allWikisLabel);
    stub(*shown)->context().handlers.back();
    EXPECT_EQ(activeTab(pane).route, AppRoute::wiki());
}

TEST_F(RoutedContentTest, ConversationListResetsTheTabToTheChatOrHome)
{
    const PaneId pane = tabs()->activePane();
    // Home lies below the conversation list, so the tab has a back stack to begin with. The empty
    // stack after opening c9 therefore shows that the tab was reset and not that it had no
    // history.
    AppTab tab(AppRoute::home());
    tab.pushRoute(AppRoute::convos());
    showIn(pane, tab);
    auto shown = content(pane);
    stub(*shown)->context().handlers.openConversation(QStringLiteral("c9"));
    EXPECT_EQ(activeTab(pane).route, AppRoute::chat(QStringLiteral("c9")));
    EXPECT_TRUE(activeTab(pane).backStack.isEmpty());

    showIn(pane, AppTab(AppRoute::convos()));
    stub(*shown)->context().handlers.newChat();
    // A new chat from the list only goes to home. The conversation itself is made later, when a
    // question is submitted there.
    EXPECT_EQ(activeTab(pane).route, AppRoute::home());
    EXPECT_EQ(activeTab(pane).title, QStringLiteral("새 대화"));
}

// The memo is read again by id; a deleted memo (or a failed read) shows the route's copy.
TEST_F(RoutedContentTest, AMemoScreenShowsTheStoredMemoOrElseTheRoutesCopy)
{
    const PaneId pane = tabs()->activePane();
    const storage::Source old = memoIn(QStringLiteral("m1"), QStringLiteral("옛 제목"), QStringLiteral("옛"));
    // Both copies share the id m1 but differ in title and folder, so the route and the back label
    // each tell which of them the screen was given.
    storage::Source current = old;
    current.title = QStringLiteral("새 제목");
    current.folder = QStringLiteral("새/폴더");
    store(current);
    showIn(pane, AppTab(AppRoute::source(old)));
    auto shown = content(pane);
    ASSERT_TRUE(settled(*shown));
    EXPECT_EQ(stub(*shown)->context().route, AppRoute::source(current));
    // The label comes from the stored folder, "새/폴더", cut to its last name. The copy in the route
    // would have given "옛".
    EXPECT_EQ(stub(*shown)->context().backLabel, QStringLiteral("폴더"));

    remove(QStringLiteral("source"), old.id);
    // Nothing was stored under m2, so its read succeeds but finds no row, and the title carried by
    // the route is shown. The different id also makes the pane leave the screen of m1.
    showIn(pane, AppTab(AppRoute::source(memoRecord(QStringLiteral("m2"), QStringLiteral("지운 메모")))));
    ASSERT_TRUE(settled(*shown));
    EXPECT_EQ(stub(*shown)->context().route.sourceRecord()->title, QStringLiteral("지운 메모"));

    // With the table renamed the query itself fails, which is another path than a read that finds
    // no row. The route carries a whole copy here, so that copy is still shown.
    ASSERT_TRUE(state().database().dbQueue().write([](storage::SqlConnection &db) {
        db.execute(QStringLiteral("ALTER TABLE source RENAME TO source_gone"));
    }).ok());
    showIn(pane, AppTab(AppRoute::source(old)));
    ASSERT_TRUE(settled(*shown));
    EXPECT_EQ(stub(*shown)->context().route, AppRoute::source(old));
}

// What a memo tab shows by how its row reads and which copy the route holds. A list row's copy
// (from the sidebar, the library, the palette) has no bodies: shown as the memo after a failed
// read, its empty body would be saved over the stored one at the first keystroke, so the pane
// says the memo could not be read and leaves it alone. A whole copy is still shown.
TEST_F(RoutedContentTest, AMemoWhoseReadFailsIsNotShownEditableFromAListRowsCopy)
{
    enum class Shows { storedMemo, failure, routesCopy };
    struct Case {
        const char *name;
        bool listRowCopy;
        bool readFails;
        Shows shows;
    };
    const Case cases[] = {
        {"list row copy, read ok", true, false, Shows::storedMemo},
        {"whole copy, read ok", false, false, Shows::storedMemo},
        {"list row copy, undecodable row", true, true, Shows::failure},
        {"whole copy, undecodable row", false, true, Shows::routesCopy},
    };
    // This test needs the real screens: the stubs have no memo editor, so they could neither show
    // a body nor write one back.
    ScreenFactory factory;
    registerScreens(factory);
    const PaneId pane = tabs()->activePane();
    // Reads the raw bytes as hex, past the decoding of a memo, because two cases store a content
    // that does not decode. The row must exist, since the result is dereferenced unchecked.
    const auto storedContent = [&](const QString &id) {
        QString hex;
        EXPECT_TRUE(state().database().dbQueue().read([&](storage::SqlConnection &db) {
            hex = db.queryOne(QStringLiteral("SELECT hex(content) AS bytes FROM source WHERE id = ?"), {id})
                      ->value(QStringLiteral("bytes")).toString();
        }).ok());
        return hex;
    };
    int made = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own memo, m1 to m4, so the bytes damaged in one case do not reach the
        // next, and the id is new to the pane each time.
        storage::Source stored = memoIn(QStringLiteral("m%1").arg(++made), QStringLiteral("메모"), std::nullopt);
        stored.content = QStringLiteral("저장된 본문");
        store(stored);
        storage::Source copy = stored;
        // The body in the tab differs from the stored one, so the text on the screen tells which
        // copy was used. In the case of a whole copy that reads well, the stored text must win.
        copy.content = QStringLiteral("탭에 든 본문");
        // The copy comes from the repository's own list query and not from blanking fields by
        // hand, so it carries the bodiesOmitted mark that a real list row has.
        if (c.listRowCopy) {
            std::optional<storage::Source> row;
            ASSERT_TRUE(state().database().dbQueue().read([&](storage::SqlConnection &db) {
                row = storage::SourceRepository::listRow(db, stored.id);
            }).ok());
            ASSERT_TRUE(row && row->bodiesOmitted);
            copy = *row;
        }
        if (c.readFails) {
            // Only the content of this one row is overwritten, with a single zero byte. The row is
            // still found by its id, so the failure arises in decoding it and not in the query.
            ASSERT_TRUE(state().database().dbQueue().write([&](storage::SqlConnection &db) {
                db.execute(QStringLiteral("UPDATE source SET content = X'00' WHERE id = ?"), {stored.id});
            }).ok());
        }
        // Taken after the damage, so for the undecodable rows the value to keep is the damaged
        // byte itself. Any write by the screen, even one that stores an empty body, shows as a
        // difference.
        const QString bytesBefore = storedContent(stored.id);

        showIn(pane, AppTab(AppRoute::source(copy)));
        auto shown = content(pane, {}, &factory);
        // settled() would time out here, because it waits for a stub and these screens are real.
        // The loading state ends for a failed read as well as for a good one.
        ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return !shown->isLoading(); }));
        auto *memo = qobject_cast<detail::SourceDetailView *>(shown->screen());
        switch (c.shows) {
        case Shows::storedMemo:
            ASSERT_TRUE(memo);
            EXPECT_EQ(memo->model().live().content, stored.content);
            break;
        case Shows::routesCopy:
            ASSERT_TRUE(memo);
            EXPECT_EQ(memo->model().live().content, copy.content);
            break;
        // The failure page takes the place of the memo screen, so there must be no editor anywhere
        // in the pane that could start a save. It does not count as a build either, hence the 0.
        case Shows::failure: {
            EXPECT_FALSE(memo);
            auto *failed = qobject_cast<design::QuorlinEmptyState *>(shown->screen());
            ASSERT_TRUE(failed);
            EXPECT_EQ(failed->titleLabel()->text(), QStringLiteral("메모를 불러오지 못했어요"));
            EXPECT_TRUE(shown->findChildren<editors::RichMemoEditor *>().isEmpty());
            EXPECT_EQ(shown->buildCount(), 0);
            break;
        }
        }
        // Runs what is still queued on this thread before the bytes are compared. A save posted by
        // the screen would otherwise come only after the check and go unnoticed.
        EXPECT_TRUE(quorlin::test::drainPostedEvents());
        EXPECT_EQ(storedContent(stored.id), bytesBefore);
    }
}

// Records on which thread each statement that reads a whole memo row by id runs.
struct MemoRowReads {
    // The trace callback appends on whichever thread runs the statement, while the test reads the
    // list on the GUI thread, so both take the lock.
    QMutex lock;
    QList<QThread *> threads;
};
// Trace callback for started statements: the third argument is then the prepared statement and the
// second is the MemoRowReads given at registration. It runs inside SQLite on the thread that
// executes the statement, which is why the current thread is the answer looked for.
int recordMemoRowRead(unsigned, void *context, void *statement, void *)
{
    const QString sql = QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt *>(statement)));
    // The text is the one the statement was prepared from, with its placeholder, so the prefix
    // matches whatever id is bound. Statements that select other columns, as for list rows, or
    // look up by something else are not counted.
    if (sql.startsWith(storage::SourceRepository::wholeRowSelect() + QStringLiteral("WHERE id"))) {
        auto *reads = static_cast<MemoRowReads *>(context);
        QMutexLocker locked(&reads->lock);
        reads->threads.append(QThread::currentThread());
    }
    return 0;
}

// A memo whose body runs to tens of megabytes (a text imported before imports had a cap) is read
// on a worker, while the pane shows it is loading; the GUI thread never reads the row.
TEST_F(RoutedContentTest, AHugeMemoIsReadOffTheGuiThreadWhileThePaneShowsItIsLoading)
{
    const PaneId pane = tabs()->activePane();
    storage::Source huge = memoIn(QStringLiteral("m1"), QStringLiteral("큰 메모"), std::nullopt);
    // Twenty million characters, each three bytes in UTF-8, make 60 MB of text. size() counts
    // UTF-16 units, so the length to expect later is 20,000,000.
    huge.content = QString(20 * 1000 * 1000, u'가');
    store(huge);
    const qsizetype length = huge.content->size();
    huge.content.reset(); // the route holds a list row's copy, without the body

    MemoRowReads reads;
    // The trace is set inside a queue read because that is where the SQLite handle is at hand.
    // SQLite keeps the bare pointer to reads, so the trace is switched off again, with an empty
    // mask and no callback, while reads still lives.
    const auto trace = [&](bool on) {
        ASSERT_TRUE(state().database().dbQueue().read([&](storage::SqlConnection &db) {
            if (on)
                sqlite3_trace_v2(db.handle(), SQLITE_TRACE_STMT, &recordMemoRowRead, &reads);
            else
                sqlite3_trace_v2(db.handle(), 0, nullptr, nullptr);
        }).ok());
    };
    trace(true);
    showIn(pane, AppTab(AppRoute::source(huge)));
    auto shown = content(pane);
    // Checked before any event is processed, so the worker's result cannot have been delivered
    // yet. The loading page must already be up when the constructor returns, and it is not counted
    // as a build.
    EXPECT_FALSE(stub(*shown));
    EXPECT_EQ(shown->screen()->objectName(), QStringLiteral("memoLoading"));
    EXPECT_EQ(shown->buildCount(), 0);
    ASSERT_TRUE(settled(*shown));
    trace(false);
    const storage::Source *made = stub(*shown)->context().route.sourceRecord();
    ASSERT_TRUE(made && made->content);
    // The route came without a body, so the full length can only come from the stored row.
    EXPECT_EQ(made->content->size(), length);
    EXPECT_EQ(shown->buildCount(), 1);
    QMutexLocker locked(&reads.lock);
    // Exactly one read of the whole row is allowed: making the screen must not fetch it a second
    // time on the GUI thread. The thread pointers are only compared and not dereferenced.
    ASSERT_EQ(reads.threads.size(), 1);
    EXPECT_NE(reads.threads.first(), QThread::currentThread());
}

TEST_F(RoutedContentTest, TheComposersSaveTurnsTheTabIntoTheMemoAndKeepsItsBackStack)
{
    const PaneId pane = tabs()->activePane();
    const storage::Source memo = memoRecord(QStringLiteral("m1"), QStringLiteral("저장한 메모"));
    store(memo);
    AppTab tab(AppRoute::wiki());
    tab.pushRoute(AppRoute::compose(QStringLiteral("d1")));
    showIn(pane, tab);
    auto shown = content(pane);
    QSignalSpy writes(tabs()->paneTabs(pane), &workspace::PaneTabs::groupChanged);
    stub(*shown)->context().handlers.saved(memo);
    EXPECT_EQ(writes.count(), 1);
    EXPECT_EQ(activeTab(pane).route, AppRoute::source(memo));
    // The composer's route is replaced by the memo and not pushed below it. Going back from the
    // saved memo therefore leads to the wiki list and not to the finished draft d1.
    EXPECT_EQ(activeTab(pane).backStack, QList<AppRoute>{AppRoute::wiki()});
    EXPECT_EQ(activeTab(pane).title, QStringLiteral("저장한 메모"));

    showIn(pane, AppTab(AppRoute::compose(QStringLiteral("d2"))));
    // A save that brings no memo leaves nothing to open, so the tab falls back to the library of
    // all memos.
    stub(*shown)->context().handlers.saved(std::nullopt);
    EXPECT_EQ(activeTab(pane).route, AppRoute::memories(LibraryItem::all()));

    showIn(pane, AppTab(AppRoute::compose(QStringLiteral("d3"))));
    stub(*shown)->context().handlers.dismiss();
    // Dismissing changes no tab by itself; the content only passes the tab's id to the window. The
    // tab is still active here, which is why its id can be compared.
    EXPECT_EQ(m_closeRequests, QList<QUuid>{activeTab(pane).id});
}

TEST_F(RoutedContentTest, AHomeQuestionStartsAConversationOrComesBackAsPrefill)
{
    const PaneId pane = tabs()->activePane();
    AppTab tab(AppRoute::home());
    showIn(pane, tab);
    auto shown = content(pane);
    const QList<QUrl> files{QUrl::fromLocalFile(QStringLiteral("/tmp/a.pdf"))};
    // Taken before the question is submitted, because the home screen is replaced by the chat.
    // Comparing the pointers later shows that the chat got the same object and not a copy.
    const std::shared_ptr<workspace::RouteHandOver> handedOver = stub(*shown)->context().handOver;
    ASSERT_TRUE(handedOver);
    stub(*shown)->context().handlers.submit(QStringLiteral("무엇을 했나요?"), files);
    // The conversation is written on the storage queue and the tab changes only once the answer is
    // back, so the route must not be read before this.
    settleStorage();
    const AppRoute route = activeTab(pane).route;
    ASSERT_EQ(route.kind(), AppRoute::Kind::chat);
    EXPECT_TRUE(route.handOver().isEmpty()) << "the tab stores the route without its hand-over";
    const auto stored = state().conversationRepository().fetch(route.text());
    ASSERT_TRUE(stored.ok() && stored.value());
    EXPECT_EQ(stub(*shown)->context().handOver, handedOver);
    EXPECT_EQ(handedOver->chatQuestion, QStringLiteral("무엇을 했나요?"));
    EXPECT_EQ(handedOver->chatAttachments, files);

    // A conversation that cannot be made: the tab stays, the question goes back to the input.
    showIn(pane, tab);
    // This start calls its failure callback at once and touches no database, so the results can be
    // checked without settling the storage.
    auto failing = content(pane, [](const auto &, const auto &failed) { failed(quorlin::chat::ChatStarter::failureMessage); });
    const std::shared_ptr<workspace::RouteHandOver> failedOver = stub(*failing)->context().handOver;
    stub(*failing)->context().handlers.submit(QStringLiteral("다시 물어요"), files);
    EXPECT_EQ(activeTab(pane).route, AppRoute::home());
    EXPECT_EQ(failedOver->chatQuestion, std::nullopt);
    EXPECT_TRUE(failedOver->chatAttachments.isEmpty());
    EXPECT_EQ(failedOver->chatPrefill, QStringLiteral("다시 물어요"));
    EXPECT_EQ(m_toasts, QStringList{QStringLiteral("새 대화를 만들지 못했어요")});

    // The real start fails the same way when the table is gone.
    ASSERT_TRUE(state().database().dbQueue().write([](storage::SqlConnection &db) {
        db.execute(QStringLiteral("ALTER TABLE conversation RENAME TO conversation_gone"));
    }).ok());
    // The first content has followed the pane back to home, so its stub is a home screen again. It
    // still uses the real start, which now fails in the database and adds the second toast.
    stub(*shown)->context().handlers.submit(QStringLiteral("셋째 질문"), {});
    settleStorage();
    EXPECT_EQ(activeTab(pane).route, AppRoute::home());
    EXPECT_EQ(stub(*shown)->context().handOver->chatPrefill, QStringLiteral("셋째 질문"));
    EXPECT_EQ(m_toasts.size(), 2);
}

// The question is left for the conversation it starts, named before that chat opens, so a chat
// of another conversation coming into view first cannot take it; an empty conversation is
// reused by the next question.
TEST_F(RoutedContentTest, AHomeQuestionNamesItsConversationBeforeItOpens)
{
    const PaneId pane = tabs()->activePane();
    showIn(pane, AppTab(AppRoute::home()));
    auto shown = content(pane);
    const std::shared_ptr<workspace::RouteHandOver> handedOver = stub(*shown)->context().handOver;
    ASSERT_TRUE(handedOver);
    // Starts as nullopt, so the comparison below fails both when the pane never changed and when
    // the name was set only after the change.
    std::optional<QString> namedWhenOpened;
    // The slot runs within the write that opens the chat, so it notes what the hand-over names at
    // that very moment. Reading the name afterwards could not tell which of the two came first.
    QObject::connect(tabs()->paneTabs(pane), &workspace::PaneTabs::groupChanged, shown.get(),
                     [&] { namedWhenOpened = handedOver->chatConversationId; });
    stub(*shown)->context().handlers.submit(QStringLiteral("첫 질문"), {});
    settleStorage();
    const AppRoute route = activeTab(pane).route;
    ASSERT_EQ(route.kind(), AppRoute::Kind::chat);
    EXPECT_EQ(namedWhenOpened, route.text());
    EXPECT_EQ(handedOver->chatConversationId, route.text());

    // No message arrived: the next question goes to the same conversation.
    showIn(pane, AppTab(AppRoute::home()));
    const auto second = content(pane); // alive until its conversation is back
    stub(*second)->context().handlers.submit(QStringLiteral("둘째 질문"), {});
    settleStorage();
    EXPECT_EQ(activeTab(pane).route, route);
    // Two questions were asked but only one conversation is stored: the first one got no message,
    // so the second question took it over.
    EXPECT_EQ(state().conversationRepository().all().value().size(), 1);

    // A failed start names no conversation.
    showIn(pane, AppTab(AppRoute::home()));
    auto failing = content(pane, [](const auto &, const auto &failed) { failed(quorlin::chat::ChatStarter::failureMessage); });
    const std::shared_ptr<workspace::RouteHandOver> failedOver = stub(*failing)->context().handOver;
    stub(*failing)->context().handlers.submit(QStringLiteral("셋째 질문"), {});
    EXPECT_TRUE(failedOver->chatConversationId.isEmpty());
}

TEST_F(RoutedContentTest, CreatingAWikiPageStartsMemoSelectionInAllMemos)
{
    const PaneId pane = tabs()->activePane();
    showIn(pane, AppTab(AppRoute::wiki()));
    auto shown = content(pane);
    // The wiki screen goes away as soon as the library opens, so its hand-over is kept from
    // before. The flag set on it is what tells the library to begin selecting.
    const std::shared_ptr<workspace::RouteHandOver> handedOver = stub(*shown)->context().handOver;
    stub(*shown)->context().handlers.createWiki();
    EXPECT_TRUE(handedOver->startMemoSelection);
    EXPECT_EQ(activeTab(pane).route, AppRoute::memories(LibraryItem::all()));
    EXPECT_EQ(m_toasts, QStringList{RouteOpener::wikiSelectionHint});
}

TEST_F(RoutedContentTest, NeighbourPaneIsTheNextLeafElseThePreviousOne)
{
    const PaneId a = PaneId::create(), b = PaneId::create(), c = PaneId::create(), stray = PaneId::create();
    struct Case {
        PaneId pane;
        QList<PaneId> leaves;
        std::optional<PaneId> neighbour;
    };
    // With the leaves a, b and c, pane a gives b, b gives c, and c, which has none after it, gives
    // b. A pane that is not among the leaves gets the first one, and a single leaf or an empty
    // list gives none. In the doubled list the position counts and not the id, so a gets a.
    const QList<Case> cases{
        {a, {a, b, c}, b}, {b, {a, b, c}, c}, {c, {a, b, c}, b},
        {a, {a}, std::nullopt}, {stray, {a, b}, a}, {stray, {}, std::nullopt}, {a, {a, a}, a},
    };
    for (const Case &each : cases)
        EXPECT_EQ(RoutedContent::neighbourPane(each.pane, each.leaves), each.neighbour);
}

TEST_F(RoutedContentTest, AMemoFromAChatOpensBesideItAndTheChatPaneStaysActive)
{
    QList<services::UsageStats::Event> counted;
    state().setUsageRecorder([&](services::UsageStats::Event event) { counted.append(event); });
    const PaneId chatPane = tabs()->activePane();
    showIn(chatPane, AppTab(AppRoute::chat(QStringLiteral("c1"))));
    auto shown = content(chatPane);
    const storage::Source memo = memoRecord(QStringLiteral("m1"), QStringLiteral("참고 메모"));
    store(memo);

    // The chat is the only pane, so there is no neighbour and a second pane is made after it. The
    // focus must not follow the memo, or the next question would be typed in the wrong pane.
    stub(*shown)->context().handlers.openSource(memo);
    const QList<PaneId> leaves = tabs()->tree().leaves();
    ASSERT_EQ(leaves.size(), 2);
    EXPECT_EQ(leaves.at(0), chatPane);
    EXPECT_EQ(tabs()->activePane(), chatPane);
    EXPECT_EQ(activeTab(leaves.at(1)).route, AppRoute::source(memo));
    EXPECT_EQ(activeTab(leaves.at(1)).title, QStringLiteral("참고 메모"));

    // The same memo again activates its tab; a wiki page opens after it.
    stub(*shown)->context().handlers.openWiki(wikiRecord(QStringLiteral("w1"), QStringLiteral("위키 하나")));
    EXPECT_EQ(group(leaves.at(1)).tabs.size(), 2);
    stub(*shown)->context().handlers.openSource(memo);
    EXPECT_EQ(group(leaves.at(1)).tabs.size(), 2);
    EXPECT_EQ(activeTab(leaves.at(1)).route, AppRoute::source(memo));
    EXPECT_EQ(tabs()->tree().leaves().size(), 2);
    EXPECT_EQ(tabs()->activePane(), chatPane);
    // Three openings were asked for: the memo, the wiki page and the memo again. The last one only
    // activated a tab that was already there, yet it counts like the others.
    EXPECT_EQ(counted.count(services::UsageStats::Event::sourceOpenBeside), 3);
}

TEST_F(RoutedContentTest, WithThreePanesReferencesOpenInTheNextPaneOrTheOneBefore)
{
    const PaneId a = tabs()->activePane();
    const auto single = [](const AppRoute &route) {
        AppTab tab(route);
        return TabGroup({tab}, tab.id);
    };
    // Each split adds a leaf behind the pane it divides, so the order is a, b, c. The order is
    // asserted because the expected neighbours below depend on it.
    const PaneId b = *tabs()->split(a, workspace::SplitEdge::trailing, single(AppRoute::convos()));
    const PaneId c = *tabs()->split(b, workspace::SplitEdge::trailing, single(AppRoute::wiki()));
    ASSERT_EQ(tabs()->tree().leaves(), (QList<PaneId>{a, b, c}));
    const QList<std::pair<PaneId, PaneId>> cases{{a, b}, {b, c}, {c, b}};
    int n = 0;
    for (const auto &[from, into] : cases) {
        // The focus is put on the asking pane first, so the later check shows that opening beside
        // leaves it there.
        tabs()->focus(from);
        auto shown = content(from);
        // Every round uses a new id. Pane b receives m1 in the first round and m3 in the last, so
        // the last cannot pass merely because a tab with that memo was already open there.
        const storage::Source memo = memoRecord(QStringLiteral("m%1").arg(++n), QStringLiteral("메모"));
        shown->openBeside(AppRoute::source(memo));
        EXPECT_EQ(activeTab(into).route, AppRoute::source(memo));
        EXPECT_EQ(tabs()->activePane(), from);
        EXPECT_EQ(tabs()->tree().leaves().size(), 3);
    }
}

} // namespace
} // namespace quorlin::ui::window
