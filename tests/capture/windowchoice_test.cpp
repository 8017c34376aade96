/*
 * Checks rules that need no X server: which windows count as capture candidates, which one is
 * chosen from a stacked list, how a screenshot file is named, and what the text reader does on
 * another platform. The window records are built by hand. Each candidate case starts from a window
 * that passes and changes one property, so a failure points at a single rule.
 */
#include "capture/screenshotcapture.h"
#include "capture/selectedtextreader.h"
#include "capture/windowchoice.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

using quorlin::capture::isCaptureCandidate;
using quorlin::capture::OwnWindows;
using quorlin::capture::ScreenshotCapture;
using quorlin::capture::windowUnderPointer;
using quorlin::platform::X11Window;

namespace {

// Builds a window that passes the candidate rules as long as its frame holds the pointer. The pid
// keeps its default, which the plain case expects to be accepted.
X11Window titled(quint32 id, QRect frame, const QString &title = QStringLiteral("Doc"))
{
    X11Window window;
    window.id = id;
    window.frame = frame;
    window.isViewable = true;
    window.title = title;
    window.windowClass = QStringLiteral("Editor");
    return window;
}

} // namespace

TEST(WindowChoiceTest, CandidateRulesOneByOne)
{
    // Window id 7 and process 4242 are separate grounds for refusal; each has its own case.
    const OwnWindows own{{7}, 4242};
    // The edge cases are placed around this point. A frame at (50, 50) includes its own corner,
    // while one of height 50 from y = 0 covers rows 0 to 49 and so misses y = 50.
    const QPoint pointer(50, 50);
    struct Case {
        const char *name;
        std::function<void(X11Window &)> change;
        bool expected;
    } cases[] = {
        {"plain titled window under the pointer", [](X11Window &) {}, true},
        {"not viewable", [](X11Window &w) { w.isViewable = false; }, false},
        {"zero width", [](X11Window &w) { w.frame.setWidth(0); }, false},
        {"zero height", [](X11Window &w) { w.frame.setHeight(0); }, false},
        {"no title", [](X11Window &w) { w.title.reset(); }, false},
        {"empty title", [](X11Window &w) { w.title = QString(); }, false},
        {"our own window id", [](X11Window &w) { w.id = 7; }, false},
        {"our own process", [](X11Window &w) { w.pid = 4242; }, false},
        {"another process", [](X11Window &w) { w.pid = 17; }, true},
        {"pointer outside, right of it", [](X11Window &w) { w.frame = QRect(60, 0, 40, 100); },
         false},
        // Root coordinates grow downwards like the pointer's: nothing is flipped.
        {"pointer on the top-left corner", [](X11Window &w) { w.frame = QRect(50, 50, 10, 10); },
         true},
        {"pointer just past the bottom edge",
         [](X11Window &w) { w.frame = QRect(0, 0, 100, 50); }, false},
    };
    for (const Case &c : cases) {
        // Built anew for each case, because change edits the window in place.
        X11Window window = titled(1, QRect(0, 0, 100, 100));
        c.change(window);
        EXPECT_EQ(isCaptureCandidate(window, pointer, own), c.expected) << c.name;
    }
}

TEST(WindowChoiceTest, TakesTheFirstCandidateOfTheTopFirstList)
{
    const OwnWindows own{{1}, 4242};
    X11Window ours = titled(1, QRect(0, 0, 500, 500), QStringLiteral("Quorlin"));
    X11Window untitled = titled(2, QRect(0, 0, 500, 500), QString());
    X11Window wanted = titled(3, QRect(0, 0, 500, 500), QStringLiteral("Wanted"));
    X11Window below = titled(4, QRect(0, 0, 500, 500), QStringLiteral("Below"));

    const auto chosen = windowUnderPointer({ours, untitled, wanted, below}, QPoint(10, 10), own);
    ASSERT_TRUE(chosen.has_value());
    // Window 1 is our own and window 2 has an empty title, so 3 is the first that passes. Window 4
    // would pass as well but lies lower.
    EXPECT_EQ(chosen->id, 3u);
    EXPECT_FALSE(windowUnderPointer({ours, untitled}, QPoint(10, 10), own).has_value());
}

TEST(ScreenshotCaptureTest, FileNameIsUtcWithMillisecondsAndNoColons)
{
    // The millisecond part has three digits, so 7 becomes 007. The zoned time is 9 * 3600 seconds
    // ahead of UTC, so 18:15:02 is written as 09-15-02.
    const struct {
        QDateTime time;
        const char *expected;
    } cases[] = {
        {QDateTime(QDate(2026, 3, 4), QTime(9, 15, 2, 481), Qt::UTC),
         "capture-2026-03-04T09-15-02.481Z.png"},
        {QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 7), Qt::UTC),
         "capture-2026-12-31T23-59-59.007Z.png"},
        // A local time is written in UTC.
        {QDateTime(QDate(2026, 3, 4), QTime(18, 15, 2, 0), QTimeZone(9 * 3600)),
         "capture-2026-03-04T09-15-02.000Z.png"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ScreenshotCapture::fileName(c.time), QString::fromLatin1(c.expected));
}

// The offscreen platform stands for any platform other than X11.
TEST(SelectedTextReaderTest, OffX11ReadsNothingAndHasNoWindowContext)
{
    QObject context;
    int calls = 0;
    std::optional<quorlin::capture::CapturedText> result;
    quorlin::capture::SelectedTextReader::read(&context, [&](auto text) {
        ++calls;
        result = text;
    });
    // No event loop runs here, so the callback must have been called once before read() returned.
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(result.has_value());
    EXPECT_EQ(quorlin::capture::currentWindowContext(), quorlin::capture::WindowContext{});
}
