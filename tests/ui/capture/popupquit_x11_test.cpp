// The capture popups against a quit, in real windows with the GUI thread's check armed as in
// the program: a quit closes the open popup without asking and hands what it holds to the
// program's store.
#include "ui/capture/capturefixture_ui.h"

#include "app/memosaves.h"
#include "capture/dialogescaperelay.h"
#include "platform/quitsteps.h"
#include "platform/serialstore.h"
#include "storage/guithreadstorage.h"
#include "support/eventpolls.h"
#include "support/storagecheckarming.h"
#include "ui/capture/capturepopupwindow.h"
#include "ui/capture/memocomposerview.h"
#include "ui/capture/screenshotpopupview.h"
#include "ui/editors/dropignoringtextview.h"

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
        // What the popups left running ends before the store and the database go.
        besideTheWindows([] { platform::SerialStore::waitForDetached(); });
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

} // namespace
} // namespace quorlin::ui::captureui
