// The capture popups against a quit and against another program's write lock, in real windows
// with the GUI thread's check armed as in the program: a quit closes the open popup without
// asking and hands what it holds to the program's store; a popup that goes while its save waits
// for the lock never makes the window wait for it.
#include "ui/capture/capturefixture_ui.h"

#include "app/memosaves.h"
#include "capture/dialogescaperelay.h"
#include "platform/quitsteps.h"
#include "platform/serialstore.h"
#include "storage/guithreadstorage.h"
#include "support/eventpolls.h"
#include "support/heldlock.h"
#include "support/storagecheckarming.h"
#include "ui/capture/capturepopupwindow.h"
#include "ui/capture/memocomposerview.h"
#include "ui/capture/screenshotpopupview.h"
#include "ui/editors/dropignoringtextview.h"

#include <QDir>
#include <QPointer>
#include <QTest>

#include <functional>

namespace quorlin::ui::captureui {
namespace {

using quorlin::test::besideTheWindows;
using quorlin::test::processEventsUntil;

class PopupQuitX11Test : public quorlin::test::CapturePopupsFixture {
public:
    // For the tables' rows.
    using CapturePopupsFixture::controller;
    using CapturePopupsFixture::m_repository;

protected:
    void TearDown() override
    {
        controller.reset();
        {
            // The store's end stores what it still holds, as at the quit.
            const storage::GuiThreadStorage::Allowance quitting(storage::GuiThreadStorage::Exception::quitSaves);
            m_saves.reset();
        }
        CapturePopupsFixture::TearDown();
    }

public:
    // The program's store of typed texts, and the program's controller over it.
    void startStore()
    {
        ASSERT_FALSE(m_saves);
        m_saves = std::make_unique<app::MemoSaves>(*m_repository, app::MemoSaves::draftFileIn(tempPath()), &delayedCalls);
        controller = std::make_unique<CapturePopupController>(
            CapturePopupController::Setup{&*screenshots, &drafts, {}, &delayedCalls, m_saves.get()});
    }

    MemoComposerView *composerOnScreen() const
    {
        return controller->popup() ? qobject_cast<MemoComposerView *>(controller->popup()->content()) : nullptr;
    }
    MemoComposerView *openQuickNote(const std::optional<capture::CapturedText> &quoted = std::nullopt)
    {
        controller->showQuickNote(quoted, *m_repository, nullptr);
        waitUntilActive();
        return qobject_cast<MemoComposerView *>(controller->popup()->content());
    }
    ScreenshotPopupView *openScreenshot()
    {
        controller->showScreenshot(screenshot(), *m_repository, nullptr);
        waitUntilActive();
        return qobject_cast<ScreenshotPopupView *>(controller->popup()->content());
    }
    void waitUntilActive()
    {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(controller->popup()));
        EXPECT_TRUE(QTest::qWaitForWindowActive(controller->popup(), 30000));
    }

protected:
    // The end of the quit, as the program's steps run it once the event loop has ended: the
    // store's last try, which may wait on the database (the quit allows it).
    void finishQuit()
    {
        const storage::GuiThreadStorage::Allowance quitting(storage::GuiThreadStorage::Exception::quitSaves);
        m_saves->finishAtQuit();
    }

    // Every memo stored, as the test's own read beside the windows finds them.
    QList<storage::Source> rows()
    {
        return besideTheWindows([this] {
            auto read = m_queue->read([](storage::SqlConnection &db) { return storage::SourceRepository::fetchAllNewestFirst(db); });
            EXPECT_TRUE(read.ok());
            return read.ok() ? read.value() : QList<storage::Source>();
        });
    }

    std::unique_ptr<app::MemoSaves> m_saves;
};

// What the user would see saved: the memo's type, its text and its note.
struct Stored {
    storage::SourceType type;
    std::optional<QString> content;
    std::optional<QString> userNote;
};

// A quit asked with a popup open closes it at once, asking nothing, and stores what it held as
// its save would have. Before, the popup took the quit's close for Escape and refused it: the
// quit was called off with the main window gone, and the process lived on.
TEST_F(PopupQuitX11Test, AQuitClosesTheOpenPopupAndStoresWhatItHeld)
{
    const QString typed = QStringLiteral("퇴근 전에 적은 메모");
    const capture::CapturedText quoted = quote();
    const struct {
        const char *name;
        std::function<void(PopupQuitX11Test &)> open;
        std::optional<Stored> stored; // none: nothing to store
    } cases[] = {
        {"a quick memo",
         [&typed](PopupQuitX11Test &test) { test.openQuickNote()->editor()->setPlainText(typed); },
         Stored{storage::SourceType::note, typed, std::nullopt}},
        {"a quick memo asking about its text",
         [&typed](PopupQuitX11Test &test) {
             test.openQuickNote()->editor()->setPlainText(typed);
             test.controller->escapeRelay()->press();
             ASSERT_TRUE(test.controller->popup());
         },
         Stored{storage::SourceType::note, typed, std::nullopt}},
        {"a quick memo with a quote",
         [&typed, &quoted](PopupQuitX11Test &test) { test.openQuickNote(quoted)->editor()->setPlainText(typed); },
         Stored{storage::SourceType::selectedText, quoted.content, typed}},
        {"an empty quick memo", [](PopupQuitX11Test &test) { test.openQuickNote(); }, std::nullopt},
        {"a screenshot with a note",
         [&typed](PopupQuitX11Test &test) { test.openScreenshot()->noteField()->setPlainText(typed); },
         Stored{storage::SourceType::screenshot, std::nullopt, typed}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (m_saves) {
            controller.reset();
            m_saves.reset(); // done with at its quit
        }
        startStore();
        besideTheWindows([this] {
            ASSERT_TRUE(m_queue->write([](storage::SqlConnection &db) { db.execute(QStringLiteral("DELETE FROM source")); }).ok());
        });
        c.open(*this);
        const QPointer<CapturePopupWindow> window = controller->popup();
        ASSERT_TRUE(window);

        platform::QuitSteps::runAsked();
        EXPECT_EQ(controller->popup(), nullptr);
        EXPECT_FALSE(controller->isBusy());
        EXPECT_FALSE(window && window->isVisible());
        finishQuit();

        const QList<storage::Source> stored = rows();
        if (!c.stored) {
            EXPECT_TRUE(stored.isEmpty());
            continue;
        }
        ASSERT_EQ(stored.size(), 1);
        EXPECT_EQ(stored[0].type, c.stored->type);
        EXPECT_EQ(stored[0].content, c.stored->content);
        EXPECT_EQ(stored[0].userNote, c.stored->userNote);
        if (c.stored->type == storage::SourceType::screenshot) {
            EXPECT_EQ(stored[0].screenshotPath, savedPath());
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window; }));
    }
}

// A popup that goes while its save waits for another program's write lock takes the window with
// it at once: the save goes on alone and lands once the lock is gone, as one memo. Before, the
// popup's model waited for that save as it went, and the GUI thread with it.
TEST_F(PopupQuitX11Test, APopupGoingWhileItsSaveWaitsForALockNeverWaitsForIt)
{
    startStore();
    const QString typed = QStringLiteral("잠긴 동안 적은 메모");
    const struct {
        const char *name;
        std::function<void(PopupQuitX11Test &)> open;
        // Saves; the save then waits for the lock.
        std::function<void(PopupQuitX11Test &)> save;
        // Makes the popup go.
        std::function<void(PopupQuitX11Test &)> leave;
        storage::SourceType stored;
    } cases[] = {
        {"Escape on a quick memo",
         [&typed](PopupQuitX11Test &test) { test.openQuickNote()->editor()->setPlainText(typed); },
         [](PopupQuitX11Test &test) {
             MemoComposerModel &model = test.composerOnScreen()->model();
             static_cast<void>(model.save());
             ASSERT_TRUE(model.isSaving());
         },
         [](PopupQuitX11Test &test) { QTest::keyClick(test.controller->popup(), Qt::Key_Escape); },
         storage::SourceType::note},
        {"a screenshot replaced by a quick memo",
         [&typed](PopupQuitX11Test &test) {
             ScreenshotPopupView *view = test.openScreenshot();
             view->noteField()->setPlainText(typed);
             view->model().setUserNote(typed);
         },
         [](PopupQuitX11Test &test) {
             ScreenshotPopupModel &model = qobject_cast<ScreenshotPopupView *>(test.controller->popup()->content())->model();
             model.save();
             ASSERT_TRUE(model.isSaving());
         },
         [](PopupQuitX11Test &test) { test.controller->showQuickNote(std::nullopt, *test.m_repository, nullptr); },
         storage::SourceType::screenshot},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        besideTheWindows([this] {
            ASSERT_TRUE(m_queue->write([](storage::SqlConnection &db) { db.execute(QStringLiteral("DELETE FROM source")); }).ok());
        });
        c.open(*this);
        ASSERT_TRUE(storage::GuiThreadStorage::isArmed());
        const QPointer<CapturePopupWindow> window = controller->popup();
        {
            // The fixture's database file (asking the queue for it is a storage call).
            quorlin::test::HeldLock lock(QDir(tempPath()).filePath(QStringLiteral("quorlin.db")),
                                         quorlin::test::HeldLock::Kind::write);
            ASSERT_TRUE(lock.isHeld()) << lock.error().toStdString();
            c.save(*this);
            c.leave(*this);
            // The popup and its model go on a later turn, while the lock is still held.
            EXPECT_TRUE(processEventsUntil([&] { return !window; }));
        }
        controller->close(false);
        besideTheWindows([] { platform::SerialStore::waitForDetached(); });
        // The store's own try of the quick memo may have met the lock: it tries again.
        delayedCalls.advance(app::MemoSaves::retryDelay);
        EXPECT_TRUE(processEventsUntil([this] { return !m_saves->isWorking(); }));
        const QList<storage::Source> stored = rows();
        ASSERT_EQ(stored.size(), 1);
        EXPECT_EQ(stored[0].type, c.stored);
    }
}

} // namespace
} // namespace quorlin::ui::captureui
