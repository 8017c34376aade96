/*
 * Checks the label that tells where going back leads. backLabel takes the active tab of a TabGroup
 * and names the last route on its back stack; without such a tab or route it returns the default
 * text passed in.
 */
#include "workspace/apptab.h"
#include "workspace/libraryitem.h"
#include "workspace/tabgroup.h"
#include "workspace/tabtitle.h"
#include "routefixtures.h"

#include <gtest/gtest.h>

namespace quorlin::workspace {
namespace {

TEST(BackLabelTest, NamesTheLastBackStackRouteWithoutReading)
{
    storage::Source untitled = test::memoRecord(QStringLiteral("M"), QString());
    // With an empty title, the memo is named by its summary.
    untitled.summary = QStringLiteral("요약으로 불리는 메모");
    struct Case {
        const char *name;
        AppRoute back;
        QString label;
    };
    // Most labels equal the tab captions, but a blank wiki title is kept here, whereas tabTitle
    // replaces it.
    const QList<Case> cases = {
        {"all memos", AppRoute::memories(LibraryItem::all()), QStringLiteral("전체 메모")},
        {"today", AppRoute::memories(LibraryItem::today()), QStringLiteral("오늘")},
        {"inbox", AppRoute::memories(LibraryItem::inbox()), QStringLiteral("폴더 밖 메모")},
        {"a folder by its last name", AppRoute::memories(LibraryItem::folder(QStringLiteral("a/b"))),
         QStringLiteral("b")},
        {"compose", AppRoute::compose(QStringLiteral("k")), QStringLiteral("새 메모")},
        {"chat", AppRoute::chat(QStringLiteral("c")), QStringLiteral("대화")},
        {"home", AppRoute::home(), QStringLiteral("새 대화")},
        {"convos", AppRoute::convos(), QStringLiteral("전체 대화")},
        {"wiki", AppRoute::wiki(), QStringLiteral("전체 위키")},
        {"a memo by its display title", AppRoute::source(untitled),
         QStringLiteral("요약으로 불리는 메모")},
        {"a wiki page by its title, even blank",
         AppRoute::wikiDetail(test::wikiRecord(QStringLiteral("W"), QStringLiteral(" "))),
         QStringLiteral(" ")},
    };
    for (const Case &c : cases) {
        AppTab tab(AppRoute::wiki());
        tab.pushRoute(AppRoute::chat(QStringLiteral("earlier")));
        // The stack is now wiki followed by the case's route, while the tab shows a chat. A label
        // taken from the first entry or from the current route would fail most rows.
        tab.backStack.append(c.back);
        EXPECT_EQ(backLabel(TabGroup({tab}, tab.id), QStringLiteral("기본")), c.label) << c.name;
    }
}

TEST(BackLabelTest, FallsBackWithoutAnActiveTabOrABackStack)
{
    // An empty group has no active tab; the group below has one, but its back stack is empty.
    EXPECT_EQ(backLabel(TabGroup(), QStringLiteral("전체 위키")), QStringLiteral("전체 위키"));
    AppTab tab(AppRoute::wiki());
    EXPECT_EQ(backLabel(TabGroup({tab}, tab.id), QStringLiteral("전체 메모")),
              QStringLiteral("전체 메모"));
}

} // namespace
} // namespace quorlin::workspace
