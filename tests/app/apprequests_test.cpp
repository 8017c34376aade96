// The requests for the receiving window: what one is equal to, and how a request waits and is
// announced.
#include "app/apprequests.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace quorlin::app {
namespace {

TEST(AppRequestTest, EqualityComparesTheCaseAndItsPayload)
{
    EXPECT_EQ(AppRequest::newChat(), AppRequest::newChat());
    EXPECT_EQ(AppRequest::settings(SettingsPage::ai), AppRequest::settings(SettingsPage::ai));
    EXPECT_NE(AppRequest::settings(SettingsPage::ai), AppRequest::settings());
    EXPECT_NE(AppRequest::settings(), AppRequest::newChat());
    EXPECT_EQ(AppRequest::showDestination(SidebarDestination::wiki),
              AppRequest::showDestination(SidebarDestination::wiki));
    EXPECT_NE(AppRequest::showDestination(SidebarDestination::wiki),
              AppRequest::showDestination(SidebarDestination::convos));
    EXPECT_NE(AppRequest::commandPalette(), AppRequest::newChat());
}

// A request waits until it is taken, the latest one only; it is announced after the caller has
// returned, and the one already waiting is not announced again.
TEST(AppRequestsTest, ARequestWaitsUntilTakenAndAnEqualOneIsNoNews)
{
    AppRequests &requests = AppRequests::instance();
    ASSERT_EQ(requests.waiting(), std::nullopt);
    QList<AppRequest> heard;
    QObject context;
    QObject::connect(&requests, &AppRequests::requested, &context,
                     [&](const AppRequest &request) { heard.append(request); });

    requests.request(AppRequest::settings(SettingsPage::account));
    EXPECT_TRUE(heard.isEmpty()) << "announced later, not inside the call";
    requests.request(AppRequest::settings(SettingsPage::account));
    QCoreApplication::processEvents();
    EXPECT_EQ(heard, QList<AppRequest>{AppRequest::settings(SettingsPage::account)});

    requests.request(AppRequest::settings());
    QCoreApplication::processEvents();
    EXPECT_EQ(heard.size(), 2);
    EXPECT_EQ(requests.waiting(), AppRequest::settings());

    EXPECT_EQ(requests.take(), AppRequest::settings());
    EXPECT_EQ(requests.waiting(), std::nullopt);
    EXPECT_EQ(requests.take(), std::nullopt);
    // Taken, the same request is news again.
    requests.request(AppRequest::settings());
    QCoreApplication::processEvents();
    EXPECT_EQ(heard.size(), 3);
    requests.take();
}

} // namespace
} // namespace quorlin::app
