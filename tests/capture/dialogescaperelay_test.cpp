/*
 * Tests a counter of presses that starts at 0 without a signal and then emits its new total, so
 * two presses carry 1 and 2.
 */
#include "capture/dialogescaperelay.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using quorlin::capture::DialogEscapeRelay;

TEST(DialogEscapeRelayTest, StartsAtZeroWithoutSignallingAndSignalsOncePerPress)
{
    DialogEscapeRelay relay;
    QSignalSpy spy(&relay, &DialogEscapeRelay::pressed);
    EXPECT_EQ(relay.pressCount(), 0);
    EXPECT_EQ(spy.count(), 0);

    relay.press();
    relay.press();
    EXPECT_EQ(relay.pressCount(), 2);
    // Stops the test here if a signal is missing, since at(0) and at(1) need both.
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 1);
    EXPECT_EQ(spy.at(1).at(0).toInt(), 2);
}

TEST(DialogEscapeRelayTest, EachPopupsRelayStartsAfresh)
{
    DialogEscapeRelay first;
    first.press();
    DialogEscapeRelay second;
    EXPECT_EQ(second.pressCount(), 0);
}

