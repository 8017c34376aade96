/*
 * Sends screenshot and quick-note requests through a CaptureCoordinator whose popups, region
 * picker and permission probe are fakes, and checks what it asked of them and in which order. A
 * request is queued and runs when settle turns the event loop; a screenshot then waits in the
 * picker until the test finishes it. The popups' busy flag links the requests: while it is set, a
 * new one ends in a toast. One test uses key presses sent through the X server in place of direct
 * calls.
 */
#include "capture/capturecoordinator.h"
#include "capture/permissionsmodel.h"
#include "permissionfakes.h"

#include "platform/appcommands.h"
#include "platform/eventnames.h"
#include "platform/globalshortcuts.h"

#include "support/datarootfixture.h"
#include "support/eventpolls.h"
#include "support/logcapture.h"
#include "support/testdatabase.h"
#include "support/x11roundtrip.h"
#include "support/x11testclient.h"

#include <QDir>
#include <QWidget>

#include <X11/keysym.h>

#include <gtest/gtest.h>

namespace quorlin::capture {
namespace {

using fakes::FakeProbe;
using fakes::ScriptedPresenter;

// Records what the coordinator asked of the popups; a screenshot popup or a quick note with
// content makes it busy, as the real controller would be.
class FakePopups : public CapturePopups {
public:
    bool busy = false;
    bool screenshotMakesBusy = true;
    QStringList calls;
    QList<CapturedScreenshot> screenshots;
    QList<std::optional<CapturedText>> quotes;
    QList<processing::ProcessingQueue *> queues;
    const storage::DatabaseQueue *database = nullptr;

    bool isBusy() const override { return busy; }
    void bringFront() override { calls.append(QStringLiteral("bringFront")); }
    void showScreenshot(const CapturedScreenshot &screenshot,
                        const storage::SourceRepository &repository,
                        processing::ProcessingQueue *queue) override
    {
        calls.append(QStringLiteral("showScreenshot"));
        screenshots.append(screenshot);
        queues.append(queue);
        database = &repository.dbQueue();
        busy = busy || screenshotMakesBusy;
    }
    // Unlike showScreenshot this leaves busy alone, so several quick notes can be opened in turn
    // within one test.
    void showQuickNote(const std::optional<CapturedText> &quote,
                       const storage::SourceRepository &repository,
                       processing::ProcessingQueue *queue) override
    {
        calls.append(QStringLiteral("showQuickNote"));
        quotes.append(quote);
        queues.append(queue);
        database = &repository.dbQueue();
    }
    // Writes one line per toast, with "-" when no duration is given: a floating toast X of 2400 ms
    // becomes "toast X floating 2400". busyToastCall and hintToastCall build the same format and
    // must change with it.
    void showToast(const QString &text, ToastLevel level,
                   std::optional<std::chrono::milliseconds> duration) override
    {
        calls.append(QStringLiteral("toast %1 %2 %3")
                         .arg(text, level == ToastLevel::floating ? "floating" : "shielding",
                              duration ? QString::number(duration->count()) : "-"));
    }
    void hideToast() override { calls.append(QStringLiteral("hideToast")); }
};

// A picker the test finishes by hand, so that several can be open at once.
class HeldPicker : public RegionPicker {
public:
    struct Pick {
        QString path;
        std::function<void(bool)> done;
    };
    QList<Pick> pending;

    void pick(const QString &path, QObject *, std::function<void(bool)> done) override
    {
        pending.append({path, std::move(done)});
    }
    // Entries are not removed, so an index stays good and pending counts every pick opened so far.
    // A chosen region must have its PNG at the path before done is called with true; a cancelled
    // one writes nothing.
    void finish(int index, bool chooses)
    {
        // A copy, because a done that opens another picker would append to the list and could
        // invalidate a reference into it.
        const Pick pick = pending.at(index);
        if (chooses) {
            QImage image(8, 6, QImage::Format_RGB32);
            image.fill(Qt::blue);
            image.save(pick.path, "PNG");
        }
        pick.done(chooses);
    }
};

// Functions, not constants: the texts they read are themselves initialised at start-up.
QString busyToastCall()
{
    return QStringLiteral("toast ") + CaptureCoordinator::busyToast + QStringLiteral(" floating 2400");
}

QString hintToastCall()
{
    return QStringLiteral("toast ") + CaptureCoordinator::pickerHint + QStringLiteral(" shielding -");
}

class CaptureCoordinatorTest : public test::DataRootFixture {
protected:
    void SetUp() override
    {
        DataRootFixture::SetUp();
        database = test::openMigratedTestDatabase(tempPath());
        ASSERT_NE(database, nullptr);
        probe.granted = {Permission::accessibility, Permission::screenRecording};
        // The clock moves on by 1 ms each time it is read: the first reading is 09:15:02.000 and
        // the next 09:15:02.001, so two captures in one test get different times for their file
        // names.
        screenshots.emplace(locations(), picker, [this] {
            return QDateTime(QDate(2026, 3, 4), QTime(9, 15, 2), Qt::UTC).addMSecs(ticks++);
        });
        // The selection reader answers within the call and counts it in reads, so a test can tell
        // a road that never read from one that read and found nothing.
        coordinator = std::make_unique<CaptureCoordinator>(
            storage::SourceRepository(*database, locations()), popups, shortcuts, permissions,
            *screenshots, [this](QObject *, std::function<void(std::optional<CapturedText>)> done) {
                ++reads;
                done(selection);
            });
        coordinator->start();
    }

    void TearDown() override
    {
        // Goes before the base's own tear-down and before the fixture members it was built over.
        coordinator.reset();
        DataRootFixture::TearDown();
    }

    // Lets the queued road run, and what it queues in turn.
    void settle() { EXPECT_TRUE(test::drainPostedEvents()); }

    QStringList screenshotFiles() const
    {
        return QDir(locations().screenshotsDirectory()).entryList(QDir::Files);
    }

    std::unique_ptr<storage::DatabaseQueue> database;
    FakePopups popups;
    HeldPicker picker;
    FakeProbe probe;
    ScriptedPresenter presenter;
    // Must stay below probe and presenter, which it is built from.
    PermissionsModel permissions{probe, presenter};
    platform::GlobalShortcuts shortcuts;
    std::optional<ScreenshotCapture> screenshots;
    int ticks = 0;
    int reads = 0;
    std::optional<CapturedText> selection{CapturedText{QStringLiteral("인용"), QStringLiteral("Firefox"),
                                                       QStringLiteral("Page"), std::nullopt}};
    std::unique_ptr<CaptureCoordinator> coordinator;
};

TEST_F(CaptureCoordinatorTest, ScreenshotRoadShowsTheHintThenThePopupWithTheQueueOfThatMoment)
{
    test::LogCapture log;
    coordinator->handleScreenshot();
    EXPECT_EQ(log.count(QStringLiteral("[Quorlin] handleScreenshot triggered")), 1);
    EXPECT_TRUE(picker.pending.isEmpty()); // the road runs on a later turn
    settle();
    ASSERT_EQ(picker.pending.size(), 1);
    EXPECT_EQ(popups.calls, QStringList{hintToastCall()});

    // The bootstrap hands over the queue while the picker is open; never dereferenced here.
    alignas(std::max_align_t) char queueStandIn[16];
    auto *queue = reinterpret_cast<processing::ProcessingQueue *>(queueStandIn);
    // Set after the road began: the popup must get the queue present when the picker ends, not the
    // missing one from when the road started.
    coordinator->setProcessingQueue(queue);
    picker.finish(0, true);

    EXPECT_EQ(popups.calls, (QStringList{hintToastCall(), QStringLiteral("hideToast"),
                                         QStringLiteral("showScreenshot")}));
    ASSERT_EQ(popups.screenshots.size(), 1);
    // The name comes from the clock's first reading, with the colons of the time written as
    // dashes, and the path starts below the data root.
    EXPECT_EQ(popups.screenshots.first().savedPath,
              QStringLiteral("raw/screenshots/capture-2026-03-04T09-15-02.000Z.png"));
    EXPECT_EQ(popups.queues, QList<processing::ProcessingQueue *>{queue});
    EXPECT_EQ(popups.database, database.get());
}

TEST_F(CaptureCoordinatorTest, ACancelledPickerOnlyHidesTheHint)
{
    coordinator->handleScreenshot();
    settle();
    picker.finish(0, false);
    EXPECT_EQ(popups.calls, (QStringList{hintToastCall(), QStringLiteral("hideToast")}));
    // The fake picker writes no file on a cancel, so a file here would have come from the capture
    // code itself.
    EXPECT_TRUE(screenshotFiles().isEmpty());
}

TEST_F(CaptureCoordinatorTest, AnOpenPopupWithWorkRefusesEveryRoad)
{
    const std::function<void()> roads[] = {
        [this] { coordinator->handleScreenshot(); },
        [this] { coordinator->handleQuickMemory(true); },
        [this] { coordinator->handleQuickMemory(false); },
    };
    popups.busy = true;
    for (const auto &road : roads) {
        popups.calls.clear();
        road();
        settle();
        EXPECT_EQ(popups.calls, (QStringList{QStringLiteral("bringFront"), busyToastCall()}));
    }
    // The busy check comes before the picker is opened or the selection read, so a refused road
    // does no more than raise the popup and show the toast.
    EXPECT_TRUE(picker.pending.isEmpty());
    EXPECT_EQ(reads, 0);
}

// Two presses of the screenshot shortcut each run a picker; the road that finished last used to
// replace the popup of the first, losing its screenshot and anything typed into it.
TEST_F(CaptureCoordinatorTest, TwoScreenshotRoadsWithAHeldPickerOpenOnePopupAndKeepOneFile)
{
    coordinator->handleScreenshot();
    coordinator->handleScreenshot();
    settle();
    // Both pickers open because no popup has set busy yet, so the check has to be repeated when a
    // picker ends.
    ASSERT_EQ(picker.pending.size(), 2);
    // The first finish opens a popup and sets busy. The second then gets the toast, and its file,
    // already written by the picker, must not stay behind.
    picker.finish(0, true);
    picker.finish(1, true);

    EXPECT_EQ(popups.screenshots.size(), 1);
    EXPECT_EQ(popups.calls.count(QStringLiteral("showScreenshot")), 1);
    EXPECT_EQ(popups.calls.last(), busyToastCall());
    EXPECT_EQ(screenshotFiles(), QStringList{QFileInfo(popups.screenshots.first().savedPath).fileName()});
}

TEST_F(CaptureCoordinatorTest, QuickMemoryReadsTheSelectionOnlyForTheShortcutWithPermission)
{
    struct Case {
        const char *name;
        bool readSelection;
        bool accessibilityGranted;
        int reads;
        bool quoted;
    } cases[] = {
        {"shortcut, granted", true, true, 1, true},
        {"shortcut, not granted: the composer opens without a quote", true, false, 0, false},
        {"menu entry, granted: never reads", false, true, 0, false},
    };
    // The cases share one fixture, so reads and quotes are reset for each. queues is not, and its
    // first entry, checked after the loop, is from the first case.
    for (const Case &c : cases) {
        reads = 0;
        popups.quotes.clear();
        probe.granted = {Permission::screenRecording};
        if (c.accessibilityGranted)
            probe.granted.insert(Permission::accessibility);
        test::LogCapture log;
        coordinator->handleQuickMemory(c.readSelection);
        settle();
        EXPECT_EQ(log.count(QStringLiteral("[Quorlin] handleQuickMemory triggered (readSelection: %1)")
                                .arg(c.readSelection ? "true" : "false")),
                  1)
            << c.name;
        EXPECT_EQ(reads, c.reads) << c.name;
        ASSERT_EQ(popups.quotes.size(), 1) << c.name;
        EXPECT_EQ(popups.quotes.first(), c.quoted ? selection : std::nullopt) << c.name;
    }
    // Opened before the queue existed: no queue handed over.
    EXPECT_EQ(popups.queues.first(), nullptr);
}

TEST_F(CaptureCoordinatorTest, ScreenshotWithoutScreenRecordingEndsAfterTheCheck)
{
    // Accessibility alone is not enough: the road asks for screen recording once and stops there,
    // with no hint and no picker.
    probe.granted = {Permission::accessibility};
    coordinator->handleScreenshot();
    settle();
    EXPECT_TRUE(popups.calls.isEmpty());
    EXPECT_TRUE(picker.pending.isEmpty());
    EXPECT_EQ(probe.requests, QList<Permission>{Permission::screenRecording});
}

TEST_F(CaptureCoordinatorTest, ShortcutsAndTheEventReachTheRoadsUntilTheCoordinatorIsGone)
{
    test::X11TestClient keyboard;
    const auto type = [&](quint32 key) {
        keyboard.pressKey(XK_Alt_L);
        keyboard.pressKey(XK_Shift_L);
        keyboard.pressKey(key);
        keyboard.releaseKey(key);
        keyboard.releaseKey(XK_Shift_L);
        keyboard.releaseKey(XK_Alt_L);
    };
    type(XK_c);
    // Key presses travel through the X server, so the test waits for their effect; a single turn
    // of the loop could come too early.
    ASSERT_TRUE(test::processEventsUntil([&] { return picker.pending.size() == 1; }));
    // The picker above is still open, but an open picker does not set busy, so the quick note is
    // let through.
    type(XK_m);
    ASSERT_TRUE(test::processEventsUntil([&] { return popups.quotes.size() == 1; }));
    EXPECT_EQ(reads, 1);
    // The command takes the road that does not read the selection: reads stays at 1 and the note
    // has no quote.
    platform::AppCommands::instance().triggerQuickMemory();
    ASSERT_TRUE(test::processEventsUntil([&] { return popups.quotes.size() == 2; }));
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(popups.quotes.last(), std::nullopt);

    // The same three inputs follow with no coordinator left; the counts must stay at one picker
    // and two quick notes.
    coordinator.reset();
    type(XK_c);
    type(XK_m);
    platform::AppCommands::instance().triggerQuickMemory();
    keyboard.sync();
    // The keys have been handled and the event delivered.
    ASSERT_TRUE(test::x11RoundTrip());
    EXPECT_EQ(picker.pending.size(), 1);
    EXPECT_EQ(popups.quotes.size(), 2);
}

// The shortcut never raises a window itself: the window manager brings the main window forward,
// un-minimized, or makes one, so a minimized window cannot stay down on this path.
TEST_F(CaptureCoordinatorTest, OpenMemoryAsksTheWindowManagerWhateverWindowsExist)
{
    QStringList posted;
    QObject context;
    // context is declared after posted and so destroyed first, which ends the connection before
    // the list it writes to is gone.
    QObject::connect(&platform::AppCommands::instance(), &platform::AppCommands::memoryWindowRequested, &context,
                     [&] { posted.append(QStringLiteral("openMemoryWindow")); });

    QWidget other;
    other.setObjectName(QStringLiteral("settings"));
    CaptureCoordinator::handleOpenMemory();
    settle();
    EXPECT_EQ(posted, QStringList{QStringLiteral("openMemoryWindow")});

    QWidget main;
    main.setObjectName(QStringLiteral("main"));
    // A minimized main window now exists, and the request must still go out, taking the count from
    // one to two.
    main.showMinimized();
    CaptureCoordinator::handleOpenMemory();
    settle();
    EXPECT_EQ(posted.size(), 2);
    EXPECT_FALSE(other.isVisible());
}

} // namespace
} // namespace quorlin::capture
