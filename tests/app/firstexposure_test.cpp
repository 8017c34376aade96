/*
 * Checks that a callback tied to a window's first expose runs once, after that expose has been
 * delivered, and not at all if its context object dies first. A recorder filtering the window's
 * events and the callback append to one list, so their order can be compared.
 */
#include "app/firstexposure.h"

#include "support/eventpolls.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace quorlin::app {
namespace {

// Records the window's expose events as they are handled, and the start, in one list.
class ExposureRecorder : public QObject {
public:
    explicit ExposureRecorder(QWindow &window) { window.installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Expose)
            order.append(QStringLiteral("expose"));
        return false;
    }
    QStringList order;
};

TEST(FirstExposureTest, StartsOnceAfterTheFirstExposeHasBeenHandled)
{
    QWindow window;
    window.resize(200, 100);
    // Qt runs the filter installed last first, so a start made directly inside a later filter
    // would be listed ahead of "expose".
    ExposureRecorder recorder(window);
    QObject context;
    app::whenFirstExposed(&window, &context, [&] { recorder.order.append(QStringLiteral("start")); });
    QCoreApplication::processEvents();
    EXPECT_TRUE(recorder.order.isEmpty()); // not shown: nothing starts

    window.show();
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return recorder.order.contains(QStringLiteral("start")); }));
    ASSERT_GE(recorder.order.size(), 2);
    EXPECT_EQ(recorder.order.first(), QStringLiteral("expose"));

    // Shown again: no second start.
    window.hide();
    window.show();
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return window.isExposed(); }));
    // One more pass, so that a second start queued by the new expose would run and be counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.order.count(QStringLiteral("start")), 1);
}

TEST(FirstExposureTest, AnExposedWindowStartsAtTheNextTurnAndAGoneContextNever)
{
    QWindow window;
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return window.isExposed(); }));

    int started = 0;
    QObject context;
    app::whenFirstExposed(&window, &context, [&] { ++started; });
    // Even with the window already exposed, the callback must not run inside the call itself.
    EXPECT_EQ(started, 0);
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return started == 1; }));

    int late = 0;
    auto gone = std::make_unique<QObject>();
    app::whenFirstExposed(&window, gone.get(), [&] { ++late; });
    // Destroyed before events are processed, while the start is still due.
    gone.reset();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(late, 0);
}

} // namespace
} // namespace quorlin::app
