// The navigation input through the real application-wide monitor, offscreen: the mouse's side
// buttons, and two-finger scroll gestures as tables of wheel events sent to a shown window.
#include "platform/eventnames.h"
#include "support/navigationrecorder.h"
#include "ui/window/routing/navigationinput.h"
#include "ui/window/routing/navigationmonitor.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

#include <gtest/gtest.h>

namespace quorlin::ui::window {
namespace {

// Remembers the buttons that reached it.
class PressRecorder : public QWidget {
public:
    QList<Qt::MouseButton> pressed;

protected:
    // The base handler isn't called, so the press stays accepted here and doesn't travel on to the
    // parent window.
    void mousePressEvent(QMouseEvent *event) override { pressed.append(event->button()); }
};

class NavigationInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Events get to m_input only by way of the installed monitor. No test calls handle()
        // itself, so each one covers the monitor and the input together.
        m_monitor.setHandler([this](QObject *watched, QEvent *event) { return m_input.handle(watched, event); });
        m_monitor.install();
        auto *column = new QVBoxLayout(&m_window);
        m_plain = new PressRecorder;
        m_plain->setMinimumSize(300, 150);
        column->addWidget(m_plain);
        m_wide = new QScrollArea;
        auto *content = new QLabel(QStringLiteral("넓은 내용"));
        // Far wider than the 320 pixel window, so the scroll area has room to move sideways. That
        // range is what sets m_wide apart from m_plain in the wheel tests.
        content->setMinimumSize(2000, 100);
        m_wide->setWidget(content);
        m_wide->setMinimumSize(300, 150);
        column->addWidget(m_wide);
        m_window.resize(320, 340);
        // Showing the window creates the QWindow that wheel() sends to, and the event pass after
        // it settles the layout before positions are mapped.
        m_window.show();
        QCoreApplication::processEvents();
    }

    // The back and forward requests made while run ran.
    QStringList posted(const std::function<void()> &run)
    {
        // The recorder exists before run starts and is read only after the event loop has had a
        // turn, so requests delivered through the queue are counted too. Each call has its own, so
        // nothing carries over between calls.
        const quorlin::test::NavigationRecorder requests;
        run();
        QCoreApplication::processEvents();
        return requests.names();
    }
    // One wheel event at the QWindow, over the plain widget or the wide scroll area.
    void wheel(QPoint delta, Qt::ScrollPhase phase, bool inverted, bool overWide = false)
    {
        QWidget *over = overWide ? static_cast<QWidget *>(m_wide) : m_plain;
        const QPointF at = over->mapTo(&m_window, QPoint(over->width() / 2, over->height() / 2));
        // The same delta serves as pixel delta and angle delta. The event goes to the QWindow and
        // not to the widget, so it takes Qt's own route from window to widget.
        QWheelEvent event(at, m_window.mapToGlobal(at), delta, delta, Qt::NoButton, Qt::NoModifier, phase, inverted);
        QCoreApplication::sendEvent(m_window.windowHandle(), &event);
    }
    void gesture(const QList<QPoint> &updates, bool inverted, bool overWide = false)
    {
        // Begin and end carry no movement, so a gesture's total is exactly the sum of its updates.
        wheel({}, Qt::ScrollBegin, inverted, overWide);
        for (const QPoint &delta : updates)
            wheel(delta, Qt::ScrollUpdate, inverted, overWide);
        wheel({}, Qt::ScrollEnd, inverted, overWide);
    }

    NavigationInput m_input;
    NavigationMonitor m_monitor;
    QWidget m_window;
    PressRecorder *m_plain = nullptr;
    QScrollArea *m_wide = nullptr;
};

TEST_F(NavigationInputTest, AHorizontalGesturePostsOnceWhenClearlyPastTheThreshold)
{
    const QString back = QStringLiteral("goBack");
    const QString forward = QStringLiteral("goForward");
    struct Case {
        const char *name;
        QList<QPoint> updates;
        bool inverted;
        QStringList expected;
    };
    // The rows bracket both limits. 60 + 61 = 121 sideways against 40 down is just over three to
    // one and posts, while 150 against 50 is exactly three to one and doesn't, until 100 more
    // makes it 250 against 50. A total of exactly 120 isn't enough. Flipping inverted swaps the
    // direction for the same sign.
    const QList<Case> cases{
        {"X 121 / Y 40, once for the whole gesture", {{60, 20}, {61, 20}, {80, 0}, {90, 0}}, true, {back}},
        {"X 150 / Y 50", {{150, 50}}, true, {}},
        {"X 150 / Y 50, then more sideways", {{150, 50}, {100, 0}}, true, {back}},
        {"exactly 120", {{60, 0}, {60, 0}}, true, {}},
        {"a vertical scroll", {{10, 200}, {10, 200}}, true, {}},
        {"inverted, negative", {{-130, 0}}, true, {forward}},
        {"not inverted, negative", {{-130, 0}}, false, {back}},
        {"not inverted, positive", {{130, 0}}, false, {forward}},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(posted([&] { gesture(each.updates, each.inverted); }), each.expected);
    }
}

TEST_F(NavigationInputTest, WheelEventsWithoutAPhaseOrOverASidewaysScrollerNeverNavigate)
{
    EXPECT_EQ(posted([&] {
                  // 800 in all, far past the threshold, so only the missing phase can explain the
                  // empty result.
                  for (int i = 0; i < 4; ++i)
                      wheel({200, 0}, Qt::NoScrollPhase, true);
              }),
              QStringList());
    // Momentum after the gesture ended changes nothing either.
    EXPECT_EQ(posted([&] {
                  gesture({{50, 0}}, true);
                  // Counted together, 50 and 200 would pass 120; an empty list shows that momentum
                  // isn't added to the finished gesture.
                  wheel({200, 0}, Qt::ScrollMomentum, true);
              }),
              QStringList());
    EXPECT_EQ(posted([&] { gesture({{300, 0}, {300, 0}}, true, true); }), QStringList());
    // Each new gesture starts afresh.
    EXPECT_EQ(posted([&] {
                  // The first gesture has already posted, so a once-only mark that outlived its
                  // end would leave a single goBack here.
                  gesture({{130, 0}}, true);
                  gesture({{130, 0}}, true);
              }),
              (QStringList{"goBack", "goBack"}));
}

TEST_F(NavigationInputTest, SideButtonsPostAndAreConsumedOtherButtonsPassThrough)
{
    struct Case {
        Qt::MouseButton button;
        QStringList expected;
        bool reachesWidget;
    };
    const QList<Case> cases{
        {Qt::BackButton, {"goBack"}, false},
        {Qt::ForwardButton, {"goForward"}, false},
        {Qt::MiddleButton, {}, true},
        {Qt::LeftButton, {}, true},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(int(each.button));
        m_plain->pressed.clear();
        // A click is a press and a release, yet the side buttons expect one name each: the pair
        // must not post twice.
        EXPECT_EQ(posted([&] { QTest::mouseClick(m_plain, each.button); }), each.expected);
        EXPECT_EQ(m_plain->pressed.contains(each.button), each.reachesWidget);
    }
}

} // namespace
} // namespace quorlin::ui::window
