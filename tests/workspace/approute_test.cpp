/*
 * Pins down the value behaviour of library items, routes and tabs: ids parse and print exactly,
 * routes compare by their whole contents, and captions derive from the route. distinctRoutes feeds
 * both the pairwise equality check and the hash set check, so a route added there is covered by
 * both. A tab takes its caption from its first route and keeps it while pushes and resets change
 * the route and the back stack. The table tests name their row through SCOPED_TRACE, so a failure
 * in a loop can be traced to its case.
 */
#include "routefixtures.h"
#include "workspace/approute.h"
#include "workspace/apptab.h"
#include "workspace/libraryitem.h"
#include "workspace/routeref.h"
#include "workspace/tabtitle.h"

#include <gtest/gtest.h>

#include <functional>

namespace quorlin::workspace {
namespace {

using test::memoRecord;
using test::wikiRecord;

// ---- LibraryItem ids ------------------------------------------------------------------------

TEST(LibraryItemTest, IdsParseExactlyAndRoundTrip)
{
    // Matching is exact: case counts and spaces are not trimmed. The colon separates an unknown id
    // ("folder") from the root folder ("folder:", with an empty path). The prefix is taken off
    // once, so "folder:folder:x" is the folder whose path is "folder:x".
    struct Case {
        const char16_t *id;
        std::optional<LibraryItem> item;
    } cases[] = {
        {u"all", LibraryItem::all()},
        {u"today", LibraryItem::today()},
        {u"inbox", LibraryItem::inbox()},
        {u"folder:", LibraryItem::folder(QString())},
        {u"folder:a/b", LibraryItem::folder(QStringLiteral("a/b"))},
        {u"folder:folder:x", LibraryItem::folder(QStringLiteral("folder:x"))},
        {u"folder:연구 노트", LibraryItem::folder(QStringLiteral("연구 노트"))},
        {u"", std::nullopt},
        {u"All", std::nullopt},
        {u"folder", std::nullopt},
        {u"Folder:a", std::nullopt},
        {u" all", std::nullopt},
    };
    for (const Case &c : cases) {
        const QString id = QString::fromUtf16(c.id);
        SCOPED_TRACE(id.toStdString());
        const std::optional<LibraryItem> parsed = LibraryItem::fromId(id);
        EXPECT_EQ(parsed, c.item);
        // Only an accepted id can be printed back. It must give the same text, so parsing may not
        // normalise anything.
        if (parsed) {
            EXPECT_EQ(parsed->id(), id);
        }
    }
}

// ---- AppRoute equality and hashing ----------------------------------------------------------

struct NamedRoute {
    // Used for failure messages only; it takes no part in comparing routes.
    const char *name;
    AppRoute route;
};

// One route of every case, all pairwise unequal.
QList<NamedRoute> distinctRoutes()
{
    // Several entries differ in one respect only: compose and chat share the key K1, and the
    // retitled memo and wiki page keep their ids. A duplicate entry would fail both the pairwise
    // test and the set size test.
    return {
        {"home", AppRoute::home()},
        {"compose", AppRoute::compose(QStringLiteral("K1"))},
        {"composeOtherKey", AppRoute::compose(QStringLiteral("K2"))},
        {"chat", AppRoute::chat(QStringLiteral("K1"))},
        {"convos", AppRoute::convos()},
        {"memoriesAll", AppRoute::memories(LibraryItem::all())},
        {"memoriesToday", AppRoute::memories(LibraryItem::today())},
        {"memoriesInbox", AppRoute::memories(LibraryItem::inbox())},
        {"memoriesRootFolder", AppRoute::memories(LibraryItem::folder(QString()))},
        {"memoriesFolder", AppRoute::memories(LibraryItem::folder(QStringLiteral("a/b")))},
        {"source", AppRoute::source(memoRecord(QStringLiteral("S1"), QStringLiteral("제목")))},
        {"sourceRetitled",
         AppRoute::source(memoRecord(QStringLiteral("S1"), QStringLiteral("새 제목")))},
        {"wiki", AppRoute::wiki()},
        {"wikiDetail", AppRoute::wikiDetail(wikiRecord(QStringLiteral("W1"), QStringLiteral("주제")))},
        {"wikiDetailRetitled",
         AppRoute::wikiDetail(wikiRecord(QStringLiteral("W1"), QStringLiteral("다른 주제")))},
    };
}

TEST(AppRouteTest, EqualOnlyToItselfAndHashAgrees)
{
    const QList<NamedRoute> routes = distinctRoutes();
    const QList<NamedRoute> copies = distinctRoutes(); // equal values built separately
    for (qsizetype i = 0; i < routes.size(); ++i) {
        // Runs the full square, so each unequal pair is compared in both orders and each route
        // also meets a separately built copy of itself.
        for (qsizetype j = 0; j < copies.size(); ++j) {
            SCOPED_TRACE(std::string(routes[i].name) + " vs " + copies[j].name);
            EXPECT_EQ(routes[i].route == copies[j].route, i == j);
            if (i == j) {
                // Only equal routes must share a hash; unequal ones may collide, so nothing is
                // asked of them. Both calls need the same seed, since the seed changes the result.
                EXPECT_EQ(qHash(routes[i].route, 7), qHash(copies[j].route, 7));
            }
        }
    }
}

TEST(AppRouteTest, RetitledMemoIsAnotherRouteToTheSamePlace)
{
    const storage::Source before = memoRecord(QStringLiteral("S1"), QStringLiteral("제목"));
    storage::Source after = before;
    after.title = QStringLiteral("새 제목");

    EXPECT_NE(AppRoute::source(before), AppRoute::source(after));
    // RouteRef ignores the title that AppRoute equality takes in, so it still identifies the place
    // after a rename.
    EXPECT_EQ(RouteRef::fromRoute(AppRoute::source(before)),
              RouteRef::fromRoute(AppRoute::source(after)));

    // Any field counts, not only the title.
    storage::Source reprocessed = before;
    reprocessed.processingAttempts = 1;
    EXPECT_NE(AppRoute::source(before), AppRoute::source(reprocessed));
}

TEST(AppRouteTest, RoutesWorkAsHashKeys)
{
    QSet<AppRoute> set;
    for (const NamedRoute &named : distinctRoutes())
        set.insert(named.route);
    // The second pass inserts equal routes that were built anew. The set must not grow, which
    // needs equality and hashing to agree.
    for (const NamedRoute &named : distinctRoutes())
        set.insert(named.route);
    EXPECT_EQ(set.size(), distinctRoutes().size());
}

// ---- Tabs and captions ----------------------------------------------------------------------

TEST(AppTabTest, NewTabsGetFreshIdsAndTheRouteCaption)
{
    const AppRoute route = AppRoute::memories(LibraryItem::today());
    const AppTab first(route);
    const AppTab second(route);
    EXPECT_FALSE(first.id.isNull());
    // The id belongs to the tab, not to its route: two tabs on one route still differ.
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(first.route, second.route);
    EXPECT_EQ(first.title, QStringLiteral("오늘"));
    EXPECT_TRUE(first.backStack.isEmpty());
}

TEST(AppTabTest, PushAndResetKeepTheCaption)
{
    AppTab tab(AppRoute::home());
    tab.pushRoute(AppRoute::convos());
    // Each push moves the current route to the end of the back stack: home, then home and convos,
    // with the chat as the current route.
    tab.pushRoute(AppRoute::chat(QStringLiteral("C1")));
    EXPECT_EQ(tab.route, AppRoute::chat(QStringLiteral("C1")));
    EXPECT_EQ(tab.backStack, (QList<AppRoute>{AppRoute::home(), AppRoute::convos()}));
    EXPECT_EQ(tab.title, QStringLiteral("새 대화"));

    // Unlike a push, a reset drops the history instead of extending it. The caption still comes
    // from home, so whoever wants a matching one must set it.
    tab.resetRoute(AppRoute::wiki());
    EXPECT_EQ(tab.route, AppRoute::wiki());
    EXPECT_TRUE(tab.backStack.isEmpty());
    EXPECT_EQ(tab.title, QStringLiteral("새 대화"));
}

TEST(TabTitleTest, CaptionsOfEveryRoute)
{
    storage::Source untitled = memoRecord(QStringLiteral("S2"), QString());
    // Without a title, the caption is the first line of the content; the second line must not
    // appear.
    untitled.title.reset();
    untitled.content = QStringLiteral("첫 줄\n둘째 줄");
    // A folder is captioned by the last part of its path, so "연구/논문" gives "논문" and the root
    // folder gives an empty caption. A wiki title keeps its outer spaces, but one made of
    // whitespace alone, line separator included, is replaced by a fixed word.
    struct Case {
        const char *name;
        AppRoute route;
        const char16_t *title;
    } cases[] = {
        {"home", AppRoute::home(), u"새 대화"},
        {"compose", AppRoute::compose(QStringLiteral("K")), u"새 메모"},
        {"chat", AppRoute::chat(QStringLiteral("C")), u"대화"},
        {"convos", AppRoute::convos(), u"전체 대화"},
        {"wiki", AppRoute::wiki(), u"전체 위키"},
        {"all", AppRoute::memories(LibraryItem::all()), u"전체 메모"},
        {"today", AppRoute::memories(LibraryItem::today()), u"오늘"},
        {"inbox", AppRoute::memories(LibraryItem::inbox()), u"폴더 밖 메모"},
        {"twoLevelFolder", AppRoute::memories(LibraryItem::folder(QStringLiteral("연구/논문"))),
         u"논문"},
        {"oneLevelFolder", AppRoute::memories(LibraryItem::folder(QStringLiteral("연구"))), u"연구"},
        {"rootFolder", AppRoute::memories(LibraryItem::folder(QString())), u""},
        {"titledMemo", AppRoute::source(memoRecord(QStringLiteral("S"), QStringLiteral("회의"))),
         u"회의"},
        {"memoTitledByContent", AppRoute::source(untitled), u"첫 줄"},
        {"wikiPage", AppRoute::wikiDetail(wikiRecord(QStringLiteral("W"), QStringLiteral(" 주제 "))),
         u" 주제 "},
        {"blankWikiPage",
         AppRoute::wikiDetail(wikiRecord(QStringLiteral("W"), QStringLiteral(" \n\t\u2028"))),
         u"위키"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tabTitle(c.route), QString::fromUtf16(c.title));
    }
}

} // namespace
} // namespace quorlin::workspace
