// Tab titles of conversations in a real window over a real database: reached by back and
// forward, and restored from a session that kept the fixed word, they show the conversation's
// name, in the main window and in a torn-off one.
#include "windowfixture.h"

#include "app/appstate.h"
#include "ui/window/routing/routeopener.h"
#include "workspace/panetabs.h"
#include "workspace/windowtabs.h"

#include <QTest>

#include <gtest/gtest.h>

namespace quorlin::ui::window {
namespace {

using workspace::AppRoute;

class NavigationTitlesTest : public windowtest::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        signIn();
        storage::Conversation chat;
        chat.id = QStringLiteral("c1");
        chat.title = QStringLiteral("회의 준비");
        chat.createdAt = chat.updatedAt = QDateTime::currentDateTimeUtc();
        ASSERT_TRUE(state().conversationRepository().save(chat).ok());
    }
    static std::string activeTitle(const MainWindow &window)
    {
        const std::optional<workspace::AppTab> tab = window.state().windowTabs->activePaneTabs()->group().activeTab();
        return tab ? tab->title.toStdString() : std::string();
    }
    // The active tab's title once the current titles, read off the GUI thread, are back.
    static std::string settledTitle(const MainWindow &window, const std::string &expected)
    {
        quorlin::test::processEventsUntil([&] { return activeTitle(window) == expected; });
        return activeTitle(window);
    }
    // A window whose only tab shows the conversation under the title an older session stored.
    workspace::WindowId restoredWindow()
    {
        const workspace::WindowId id = workspace::WindowId::create();
        workspace::AppTab tab(QUuid::createUuid(), AppRoute::chat(QStringLiteral("c1")), QStringLiteral("대화"), {});
        space().adoptWindow(std::make_unique<workspace::WindowTabs>(workspace::TabGroup({tab}, tab.id),
                                                                    locations().notesDirectory()),
                            id);
        return id;
    }
};

TEST_F(NavigationTitlesTest, BackAndForwardAndARestoreNameTheConversation)
{
    const struct {
        const char *name;
        bool torn;
    } windows[] = {{"main", false}, {"torn", true}};
    for (const auto &w : windows) {
        SCOPED_TRACE(w.name);
        const workspace::WindowId id = w.torn ? tornWindow() : workspace::WindowId::main();
        auto window = shown({}, id);
        RouteOpener &routes = window->routeOpener();
        workspace::WindowTabs &tabs = *window->state().windowTabs;

        routes.openRoute(AppRoute::chat(QStringLiteral("c1")));
        QCoreApplication::processEvents();
        ASSERT_EQ(settledTitle(*window, "회의 준비"), "회의 준비");
        routes.openRoute(AppRoute::convos());
        QCoreApplication::processEvents();
        ASSERT_EQ(activeTitle(*window), "전체 대화");

        ASSERT_TRUE(tabs.goBack());
        QCoreApplication::processEvents();
        ASSERT_EQ(routes.currentRoute().kind(), AppRoute::Kind::chat);
        EXPECT_EQ(settledTitle(*window, "회의 준비"), "회의 준비");
        ASSERT_TRUE(tabs.goForward());
        QCoreApplication::processEvents();
        EXPECT_EQ(activeTitle(*window), "전체 대화");
        ASSERT_TRUE(tabs.goBack());
        QCoreApplication::processEvents();
        EXPECT_EQ(settledTitle(*window, "회의 준비"), "회의 준비");
    }

    // A session saved with the fixed word: the restored window names the conversation.
    auto restored = shown({}, restoredWindow());
    QCoreApplication::processEvents();
    EXPECT_EQ(settledTitle(*restored, "회의 준비"), "회의 준비");
}

} // namespace
} // namespace quorlin::ui::window
