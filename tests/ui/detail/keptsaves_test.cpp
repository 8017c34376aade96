// What the user types into a memo page while another program holds the database (a second real
// connection in BEGIN IMMEDIATE past the wait) is never lost and never holds the window: the
// program's store keeps the text, says it is not stored, tries again on its own, outlives the
// page and the run.
#include "detailfixture.h"

#include "support/heldlock.h"

#include <QElapsedTimer>
#include <QFile>

using namespace std::chrono_literals;

namespace quorlin::ui::detail::test {
namespace {

using quorlin::test::HeldLock;
using storage::SourceType;

const QString memoId = QStringLiteral("7B0E1D2C-0000-4000-8000-0000000000C1");
const QString lockedText = QStringLiteral("다른 프로그램이 데이터베이스를 쓰고 있어요. 잠시 후 다시 시도해 주세요.");

class KeptSavesTest : public DetailFixture {
protected:
    std::unique_ptr<SourceDetailModel> shownMemo()
    {
        auto model = makeModel(row(memoId).value());
        model->appear();
        deliverEvents();
        return model;
    }
    std::unique_ptr<HeldLock> holdWriteLock()
    {
        auto lock = std::make_unique<HeldLock>(m_db->path(), HeldLock::Kind::write);
        EXPECT_TRUE(lock->isHeld()) << lock->error().toStdString();
        return lock;
    }
    void SetUp() override
    {
        DetailFixture::SetUp();
        addMemo(memoId, SourceType::note, QStringLiteral("처음"));
    }
};

// A failed save says so with the reason, keeps the text, and is tried again by itself once the
// other program lets go; only then does the page say the text is stored.
TEST_F(KeptSavesTest, AFailedSaveIsToldAndTriedAgainOnItsOwnUntilStored)
{
    auto model = shownMemo();
    auto lock = holdWriteLock();
    model->setNoteDraft(QStringLiteral("잠긴 동안 쓴 글"));
    advance(600ms);
    EXPECT_EQ(model->memoSaveStatus(), QStringLiteral("저장 못 함"));
    EXPECT_EQ(model->noteSaveError(), lockedText);
    EXPECT_EQ(model->savedContent(), QStringLiteral("처음"));
    // Still held: the next try fails too, and the page still says so.
    advance(app::MemoSaves::retryDelay);
    EXPECT_EQ(model->memoSaveStatus(), QStringLiteral("저장 못 함"));
    EXPECT_EQ(row(memoId)->content, QStringLiteral("처음"));

    lock.reset();
    advance(app::MemoSaves::retryDelay); // no keystroke, no tab switch: the store's own try
    EXPECT_EQ(row(memoId)->content, QStringLiteral("잠긴 동안 쓴 글"));
    EXPECT_FALSE(model->memoSaveStatus().has_value());
    EXPECT_EQ(model->savedContent(), QStringLiteral("잠긴 동안 쓴 글"));
    EXPECT_FALSE(QFile::exists(draftFile()));
}

// Leaving the page while its save waits for the lock hands the text on: a page opened again
// meanwhile shows that text (not the stored one) and says it is not stored; once the lock goes
// the text is stored and that page says so.
TEST_F(KeptSavesTest, APageLeftWhileItsSaveWaitsKeepsItsTextForTheNextPage)
{
    auto model = shownMemo();
    auto lock = holdWriteLock();
    model->setNoteDraft(QStringLiteral("떠나기 전에 쓴 글"));
    model.reset(); // left within the autosave's wait, as Ctrl+K → another memo does
    deliverEvents();

    auto reopened = shownMemo();
    EXPECT_EQ(reopened->noteDraft(), QStringLiteral("떠나기 전에 쓴 글"));
    EXPECT_EQ(reopened->memoSaveStatus(), QStringLiteral("저장 못 함"));
    EXPECT_EQ(reopened->noteSaveError(), lockedText);
    EXPECT_EQ(row(memoId)->content, QStringLiteral("처음"));
    // The text is kept beside the database while it is not stored.
    EXPECT_TRUE(QFile::exists(draftFile()));

    lock.reset();
    advance(app::MemoSaves::retryDelay);
    EXPECT_EQ(row(memoId)->content, QStringLiteral("떠나기 전에 쓴 글"));
    EXPECT_FALSE(reopened->memoSaveStatus().has_value());
    EXPECT_EQ(reopened->savedContent(), QStringLiteral("떠나기 전에 쓴 글"));
    EXPECT_FALSE(QFile::exists(draftFile()));
}

// Held until the program quits: the quit's last try fails within its short wait, the text stays
// in the draft file, and the next start stores it and removes the file.
TEST_F(KeptSavesTest, ATextNotStoredAtQuitIsStoredAtTheNextStart)
{
    {
        auto model = shownMemo();
        auto lock = holdWriteLock();
        model->setNoteDraft(QStringLiteral("끝날 때 못 쓴 글")); // its autosave still waiting
        model.reset();
        m_saves.reset(); // the quit
        EXPECT_EQ(row(memoId)->content, QStringLiteral("처음"));
        ASSERT_TRUE(QFile::exists(draftFile()));
    }
    m_saves = std::make_unique<app::MemoSaves>(*m_repository, draftFile(), &m_clock); // the next start
    deliverEvents();
    EXPECT_EQ(row(memoId)->content, QStringLiteral("끝날 때 못 쓴 글"));
    EXPECT_FALSE(QFile::exists(draftFile()));
    auto reopened = shownMemo();
    EXPECT_EQ(reopened->noteDraft(), QStringLiteral("끝날 때 못 쓴 글"));
    EXPECT_FALSE(reopened->memoSaveStatus().has_value());
}

// Leaving a page whose save waits for the lock returns at once: the page's destructor neither
// stores on the GUI thread nor waits for the page's storage. The bound is the window's, far
// below the connection's wait for the lock that the page used to sit out.
TEST_F(KeptSavesTest, LeavingAPageWhoseSaveWaitsDoesNotHoldTheGuiThread)
{
    auto model = shownMemo();
    auto lock = holdWriteLock();
    model->setNoteDraft(QStringLiteral("첫 글"));
    model->saveMemo(); // under way, waiting for the lock
    model->setNoteDraft(QStringLiteral("마지막 글"));
    QElapsedTimer away;
    away.start();
    model.reset();
    EXPECT_LT(away.elapsed(), 1000) << "the GUI thread waited for storage";
    lock.reset();
    advance(app::MemoSaves::retryDelay);
    EXPECT_EQ(row(memoId)->content, QStringLiteral("마지막 글"));
}

} // namespace
} // namespace quorlin::ui::detail::test
