// What the user types into memo pages while the library is read as it stands, on a disk so full
// that not even the database's log could be made at the start, is kept, and stored once room is
// made, without opening the library again: by the store's own next try, by the next keystroke,
// or by the page's "다시 시도".
#include "detailfixture.h"

#include "storage/appdatabase.h"
#include "storage/databaseerror.h"
#include "support/casenames.h"
#include "support/fulldiskvfs.h"
#include "ui/design/theme/apptheme.h"
#include "ui/detail/sourcedetailview.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QLabel>

namespace quorlin::ui::detail::test {
namespace {

using namespace std::chrono_literals;
using storage::Source;
using storage::SourceType;

const QString shownId = QStringLiteral("7B0E1D2C-0000-4000-8000-0000000000F1");
const QString leftId = QStringLiteral("7B0E1D2C-0000-4000-8000-0000000000F2");

// How the room made is noticed.
enum class Retry { storesOwnTry, nextKeystroke, pageRetryButton };

struct RetryCase {
    const char *name;
    Retry retry;
    friend void PrintTo(const RetryCase &c, std::ostream *out) { *out << c.name; }
};

class FullDiskSavesTest : public DetailFixture, public ::testing::WithParamInterface<RetryCase> {
protected:
    void SetUp() override
    {
        DetailFixture::SetUp();
        design::AppTheme::setInstantAnimations(true);
        addMemo(shownId, SourceType::note, QStringLiteral("처음"));
        addMemo(leftId, SourceType::note, QStringLiteral("다른 메모"));
        // The fixture's own connection goes first, folding its log into the file, so the start
        // below finds the file alone, as after a quit.
        std::optional<storage::GuiThreadStorage::Allowance> quitting(storage::GuiThreadStorage::Exception::quitSaves);
        m_saves.reset();
        platform::SerialStore::waitForDetached();
        m_repository.reset();
        m_db.reset();
        ASSERT_FALSE(QFileInfo::exists(logFile()));
        quitting.reset();

        m_disk.emplace();
        m_disk->setNoFileLeft(true);
        auto opened = storage::AppDatabase::open(databaseFile());
        ASSERT_TRUE(opened.ok()) << opened.error().message().toStdString();
        m_library = std::move(opened).value();
        ASSERT_TRUE(m_library->isShortOfSpace());
        ASSERT_FALSE(QFileInfo::exists(logFile()));
        m_repository = std::make_unique<storage::SourceRepository>(m_library->dbQueue(), locations());
        m_saves = std::make_unique<app::MemoSaves>(*m_repository, draftFile(), &m_clock);
        deliverEvents();
    }
    void TearDown() override
    {
        // The fixture's end is the program's quit, whose last saves may wait on the GUI thread.
        const storage::GuiThreadStorage::Allowance quitting(storage::GuiThreadStorage::Exception::quitSaves);
        m_saves.reset();
        platform::SerialStore::waitForDetached();
        m_repository.reset();
        m_library.reset(); // its connections close before the full disk goes
        m_disk.reset();
        design::AppTheme::setInstantAnimations(false);
        DetailFixture::TearDown();
    }

    QString databaseFile() const { return QDir(tempPath()).filePath(QStringLiteral("quorlin.db")); }
    QString logFile() const { return databaseFile() + QStringLiteral("-wal"); }

    std::optional<Source> stored(const QString &id)
    {
        auto read = quorlin::test::besideTheWindows([&] {
            return m_library->dbQueue().read(
                [&](storage::SqlConnection &db) { return storage::SourceRepository::source(db, id); });
        });
        EXPECT_TRUE(read.ok()) << read.error().message().toStdString();
        return read.ok() ? read.value() : std::nullopt;
    }
    QString storedContent(const QString &id) { return stored(id).value().content.value_or(QString()); }

    std::unique_ptr<SourceDetailView> showMemo(const QString &id)
    {
        auto view = std::make_unique<SourceDetailView>(makeModel(stored(id).value()), QStringLiteral("전체 메모"),
                                                       SourceDetailView::Services{}, &m_clock);
        view->resize(1200, 800);
        view->show();
        deliverEvents();
        return view;
    }
    static bool offersRetry(const SourceDetailView &view)
    {
        return view.memoSaveRetry() && view.memoSaveRetry()->isVisibleTo(&view);
    }

    std::optional<quorlin::test::FullDiskVfs> m_disk;
    std::unique_ptr<storage::AppDatabase> m_library;
};

TEST_P(FullDiskSavesTest, WhatWasTypedIsStoredOnceRoomIsMadeWithoutARestart)
{
    const RetryCase &c = GetParam();
    // A page typed on and left while the disk is full: its text goes to the store.
    {
        auto left = makeModel(stored(leftId).value());
        left->appear();
        deliverEvents();
        left->setNoteDraft(QStringLiteral("떠난 페이지에 쓴 글"));
    }
    deliverEvents();

    auto view = showMemo(shownId);
    ASSERT_NE(view->memoEditor(), nullptr);
    EXPECT_EQ(view->memoSaveStatus()->text(), QStringLiteral("저장됨"));
    EXPECT_FALSE(offersRetry(*view));
    view->model().setNoteDraft(QStringLiteral("가득 찬 동안 쓴 글"));
    advance(SourceDetailModel::memoAutosaveDelay);
    EXPECT_EQ(view->memoSaveStatus()->text(), QStringLiteral("저장 못 함"));
    EXPECT_EQ(view->memoSaveStatus()->toolTip(), storage::DatabaseError::noSpaceText);
    ASSERT_TRUE(offersRetry(*view));
    EXPECT_EQ(view->memoSaveRetry()->text(), QStringLiteral("다시 시도"));
    // Typed on, and the store's own try, while there is still no room: all kept, nothing written.
    view->model().setNoteDraft(QStringLiteral("가득 찬 동안 쓴 글\n\n조금 더"));
    advance(SourceDetailModel::memoAutosaveDelay);
    advance(app::MemoSaves::retryDelay);
    view->memoSaveRetry()->click();
    deliverEvents();
    EXPECT_EQ(view->memoSaveStatus()->text(), QStringLiteral("저장 못 함"));
    EXPECT_EQ(storedContent(shownId), QStringLiteral("처음"));
    EXPECT_EQ(storedContent(leftId), QStringLiteral("다른 메모"));
    EXPECT_TRUE(QFile::exists(draftFile()));
    EXPECT_FALSE(QFileInfo::exists(logFile()));

    m_disk->setFull(false);
    QString expected = QStringLiteral("가득 찬 동안 쓴 글\n\n조금 더");
    switch (c.retry) {
    case Retry::storesOwnTry:
        advance(app::MemoSaves::retryDelay);
        break;
    case Retry::nextKeystroke:
        expected += QStringLiteral("!");
        view->model().setNoteDraft(expected);
        advance(SourceDetailModel::memoAutosaveDelay);
        break;
    case Retry::pageRetryButton:
        view->memoSaveRetry()->click(); // the clock stands: the store's own try is not due
        deliverEvents();
        break;
    }
    EXPECT_EQ(storedContent(shownId), expected);
    EXPECT_EQ(storedContent(leftId), QStringLiteral("떠난 페이지에 쓴 글"));
    EXPECT_EQ(view->memoSaveStatus()->text(), QStringLiteral("저장됨"));
    EXPECT_FALSE(offersRetry(*view));
    EXPECT_FALSE(QFile::exists(draftFile()));
    // Opened for writing with its log, and it stays so: the next keystroke is stored as usual.
    EXPECT_TRUE(QFileInfo::exists(logFile()));
    view->model().setNoteDraft(expected + QStringLiteral("\n\n다음 글"));
    advance(SourceDetailModel::memoAutosaveDelay);
    EXPECT_EQ(storedContent(shownId), expected + QStringLiteral("\n\n다음 글"));
    EXPECT_EQ(view->memoSaveStatus()->text(), QStringLiteral("저장됨"));
}

INSTANTIATE_TEST_SUITE_P(Retries, FullDiskSavesTest,
                         ::testing::Values(RetryCase{"the store's own try", Retry::storesOwnTry},
                                           RetryCase{"the next keystroke", Retry::nextKeystroke},
                                           RetryCase{"the page's retry button", Retry::pageRetryButton}),
                         quorlin::test::CaseNames());

} // namespace
} // namespace quorlin::ui::detail::test
