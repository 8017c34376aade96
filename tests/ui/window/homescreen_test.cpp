// The home screen as the application builds it: its suggestion cards are read off the GUI
// thread and shown when they are back.
#include "platform/workpool.h"
#include "ui/window/screens/homescreen.h"

#include "app/appstatefixture.h"
#include "storage/conversation.h"
#include "storage/conversationrepository.h"
#include "storage/databasequeue.h"
#include "support/eventpolls.h"
#include "support/heldqueue.h"
#include "ui/chat/homesuggestioncard.h"
#include "ui/chat/homeview.h"
#include "ui/window/routing/screenfactory.h"
#include "ui/window/routing/screenservices.h"

#include <QPointer>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace quorlin::ui::window {
namespace {

using workspace::AppRoute;

class HomeScreenTest : public app::test::AppStateFixture {
protected:
    void TearDown() override
    {
        platform::workPool().waitForDone();
        AppStateFixture::TearDown();
    }
};

TEST_F(HomeScreenTest, SuggestionsAreReadWhileTheDatabaseIsBusyAndShownWhenBack)
{
    storage::Conversation talk;
    talk.id = QStringLiteral("C1");
    talk.title = QStringLiteral("3월 회의 일정");
    talk.createdAt = QDateTime::currentDateTime();
    talk.updatedAt = talk.createdAt;
    ASSERT_TRUE(state().conversationRepository().dbQueue().write([&](storage::SqlConnection &db) { talk.save(db); }).ok());
    ScreenFactory factory;
    registerScreens(factory);
    ScreenContext context;
    context.route = AppRoute::home();
    context.services = std::make_shared<const ScreenServices>(makeScreenServices(state()));
    std::unique_ptr<QWidget> screen(factory.build(context, nullptr));
    auto *view = qobject_cast<chat::HomeView *>(screen.get());
    ASSERT_NE(view, nullptr);
    view->resize(900, 720);
    {
        quorlin::test::HeldDatabaseQueue busy(state().conversationRepository().dbQueue());
        view->show();
        EXPECT_TRUE(view->isLoadingSuggestions());
        busy.release();
        EXPECT_FALSE(busy.outlastedTheLimit()) << "the suggestions were read on the GUI thread";
    }
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return !view->isLoadingSuggestions(); }));
    ASSERT_EQ(view->cards().size(), 4);
    EXPECT_EQ(view->suggestions().front().conversationId, QStringLiteral("C1"));

    // Shown again with nothing changed: the cards stay as they are, without a redraw.
    const QPointer<chat::SuggestionCard> first = view->cards().front();
    view->hide();
    view->show();
    ASSERT_EQ(view->cards().size(), 4); // the old cards show while the read runs
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return !view->isLoadingSuggestions(); }));
    EXPECT_EQ(view->cards().front(), first.data());
}

} // namespace
} // namespace quorlin::ui::window
