#include "platform/x11selectionwatch.h"

#include "support/x11testclient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace quorlin::platform {
namespace {

using test::X11TestClient;

// The watch reads its own connection while Qt handles its events only when its event loop runs,
// so between the two the watch knows of a change that Qt has not handled yet.
TEST(X11SelectionWatchTest, QtCatchesUpWithAChangeOnlyOnceItHandledIt)
{
    const std::unique_ptr<X11SelectionWatch> watch = X11SelectionWatch::clipboard();
    ASSERT_TRUE(watch);
    EXPECT_FALSE(watch->hasChanged());
    EXPECT_FALSE(watch->qtHasCaughtUp());

    X11TestClient editor;
    editor.serve(std::nullopt, X11TestClient::Contents{{QStringLiteral("UTF8_STRING"), "copied"}},
                 std::nullopt);
    // No event loop turns here, so Qt cannot handle the change while the watch sees it.
    for (int poll = 0; poll < 500 && !watch->hasChanged(); ++poll)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(watch->hasChanged());
    EXPECT_FALSE(watch->qtHasCaughtUp());

    EXPECT_TRUE(test::processEventsUntil([&] { return watch->qtHasCaughtUp(); }));
}

} // namespace
} // namespace quorlin::platform
