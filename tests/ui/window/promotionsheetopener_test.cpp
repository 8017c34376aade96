/*
 * Runs the memo promotion sheet from opening to self-deletion over a real application state and
 * database. A memo is stored, the sheet computes where it should go, Return accepts that, and the
 * wiki pages are read back once the dialog is gone.
 */
#include "platform/workpool.h"
#include "ui/window/shell/promotionsheetopener.h"

#include "app/appstatefixture.h"
#include "storage/sourcerepository.h"
#include "storage/wikirepository.h"
#include "ui/wiki/promotionsheetdialog.h"

#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace quorlin::ui::window {
namespace {

class PromotionSheetOpenerTest : public app::test::AppStateFixture {
protected:
    void TearDown() override
    {
        // Jobs still in the pool may use the application state, so they finish before the base
        // class takes it down.
        platform::workPool().waitForDone();
        AppStateFixture::TearDown();
    }
};

// The application's sheet, opened before start-up has made a re-synthesizer: it routes the memo
// to a new page, promotes it, and the dialog goes away on its own.
TEST_F(PromotionSheetOpenerTest, OpensTheApplicationsSheetAndDeletesItAfterClosing)
{
    ASSERT_FALSE(state().wikiResynthesizer());
    storage::Source memo;
    memo.id = QStringLiteral("m1");
    memo.title = QStringLiteral("여행 계획");
    memo.topics = QStringLiteral(R"(["여행"])");
    memo.capturedAt = QDateTime::currentDateTimeUtc();
    memo.createdAt = memo.capturedAt;
    ASSERT_TRUE(quorlin::test::besideTheWindows([&, &it = state()] { return it.wikiRepository().dbQueue().write([&](storage::SqlConnection &db) { memo.save(db); }); }).ok());

    QWidget window;
    window.show();
    QPointer<wiki::PromotionSheetDialog> dialog = showPromotionSheet({memo}, state(), &window);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(dialog->parentWidget(), &window);
    // The dialog can delete itself while events run, so the pointer is tested on every pass. If it
    // vanished, the wait would time out and fail rather than follow a null pointer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog && !dialog->model().isComputing(); }, 20000));
    EXPECT_EQ(dialog->model().choices().singleKey.value_or(QString()).left(4), QStringLiteral("new:"));

    QSignalSpy closed(dialog.data(), &wiki::PromotionSheetDialog::closed);
    QTest::keyClick(dialog.data(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, 20000));
    // The spy keeps what it recorded after its sender is destroyed, so the signal can still be
    // checked here.
    ASSERT_EQ(closed.size(), 1);
    EXPECT_TRUE(closed.at(0).at(0).toBool());
    const auto pages = quorlin::test::besideTheWindows([&, &it = state()] { return it.wikiRepository().dbQueue().read(
        [](storage::SqlConnection &db) { return storage::WikiRepository::fetchAll(db); }); });
    ASSERT_TRUE(pages.ok());
    ASSERT_EQ(pages.value().size(), 1);
    EXPECT_EQ(pages.value().first().title, QStringLiteral("여행"));
}

} // namespace
} // namespace quorlin::ui::window
