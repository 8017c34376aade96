// The screenshot popup's rules without its window: the row a save writes, a failed save, the
// discard and its confirmation, and the preview read back after an edit elsewhere.
#include "capture/capturefixture.h"

#include "capture/dialogescaperelay.h"
#include "capture/regionpicker.h"
#include "capture/screenshotcapture.h"
#include "platform/eventnames.h"
#include "support/eventpolls.h"
#include "support/heldlock.h"
#include "support/logcapture.h"
#include "ui/capture/screenshotpopupmodel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

namespace quorlin::capture {
namespace {

using ui::captureui::ScreenshotPopupModel;

// Never runs: the tests hand the popup a capture that already lies on disk.
class UnusedPicker : public RegionPicker {
public:
    // Answers before returning, and with false, so a pick asked for by mistake would end as one
    // that captured nothing.
    void pick(const QString &, QObject *, std::function<void(bool)> done) override { done(false); }
};

// The model built by popup() reports through callbacks that write into this fixture's own counters
// and lists, so a test reads what the popup did from usage, opened and dismissed. The callbacks
// hold this fixture's address, so the model must not outlive it; each test keeps the model in a
// local variable.
class ScreenshotPopupModelTest : public test::CaptureFixture {
protected:
    void SetUp() override
    {
        CaptureFixture::SetUp();
        // QImage::save does not create missing folders, so the folder must be there before the
        // image is written.
        QDir().mkpath(locations().screenshotsDirectory());
        writeImage(QSize(1440, 900), Qt::red);
        // Built only here, once the base SetUp has run. The picker is declared before it and is
        // therefore destroyed after it.
        capture.emplace(locations(), picker);
    }

    // The relative form, which is what the row stores; filePath() resolves the same path to the
    // file on disk.
    static QString savedPath() { return QStringLiteral("raw/screenshots/capture-1.png"); }
    QString filePath() const { return locations().resolve(savedPath()); }
    void writeImage(QSize size, QColor color) const
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(color);
        ASSERT_TRUE(image.save(filePath()));
    }

    // A shot without a saved path gets the fixture's 1440 × 900 capture. One that brings its own
    // path is taken as it is, even with a null image, which lets a test point the popup at
    // something that is no picture.
    std::unique_ptr<ScreenshotPopupModel> popup(CapturedScreenshot shot = {})
    {
        if (shot.savedPath.isEmpty()) {
            shot.savedPath = savedPath();
            shot.image = QImage(filePath());
        }
        ScreenshotPopupModel::Setup setup;
        setup.screenshot = shot;
        setup.filePath = locations().resolve(shot.savedPath);
        setup.repository = m_repository.get();
        setup.wakeQueue = wakeCounter();
        setup.recordUsage = [this](services::UsageStats::Event event) { usage.append(event); };
        setup.escape = &relay;
        // Goes through the real ScreenshotCapture instead of a counter, so the discard tests can
        // check the disk and the log.
        setup.discardFile = [this](const CapturedScreenshot &s) { capture->discard(s); };
        setup.openFile = [this](const QString &path) { opened.append(path); };
        setup.dismiss = [this] { ++dismissed; };
        return std::make_unique<ScreenshotPopupModel>(setup);
    }

    // Looks up the id first, then loads the whole row by it. An empty table gives an empty id and
    // so nullopt, and a failed read gives nullopt too.
    std::optional<storage::Source> onlyRow()
    {
        auto ids = m_queue->read([](storage::SqlConnection &db) {
            return db.queryValue(QStringLiteral("SELECT id FROM source")).toString();
        });
        return ids.ok() && !ids.value().isEmpty() ? stored(ids.value()) : std::nullopt;
    }

    UnusedPicker picker;
    std::optional<ScreenshotCapture> capture;
    DialogEscapeRelay relay;
    QList<services::UsageStats::Event> usage;
    QStringList opened;
    // A count and not a flag, so that a second dismissal would show.
    int dismissed = 0;
};

TEST_F(ScreenshotPopupModelTest, SaveWritesTheScreenshotRowWithTheNoteAsTyped)
{
    struct Case {
        const char *name;
        QString note;
        // An empty note is stored as no note at all, while three spaces come back as three spaces:
        // the save does not trim.
        std::optional<QString> stored;
    };
    const Case cases[] = {
        {"empty note", QString(), std::nullopt},
        {"spaces are kept", QStringLiteral("   "), QStringLiteral("   ")},
        {"a note", QStringLiteral(" 회의 자료 \n"), QStringLiteral(" 회의 자료 \n")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so rows, events and counters start again for each. Without
        // this the second case would find two wakes and four events.
        exec(QStringLiteral("DELETE FROM source"));
        m_events.clear();
        m_wakes = 0;
        usage.clear();
        dismissed = 0;
        CapturedScreenshot shot;
        shot.savedPath = savedPath();
        shot.image = QImage(filePath());
        shot.application = QStringLiteral("Firefox");
        shot.windowTitle = QStringLiteral("문서");
        auto model = popup(shot);
        model->setUserNote(c.note);
        model->save();
        EXPECT_TRUE(model->isSaving()) << "the row is written off the GUI thread";
        // The end of the save reaches the model through the event loop, so the test has to turn it
        // before looking at the row.
        ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return !model->isSaving(); }));
        deliverEvents();

        const std::optional<storage::Source> row = onlyRow();
        ASSERT_TRUE(row.has_value());
        EXPECT_EQ(row->type, storage::SourceType::screenshot);
        EXPECT_EQ(row->screenshotPath, savedPath());
        EXPECT_EQ(row->userNote, c.stored);
        EXPECT_EQ(row->application, QStringLiteral("Firefox"));
        EXPECT_EQ(row->windowTitle, QStringLiteral("문서"));
        EXPECT_EQ(row->url, std::nullopt);
        EXPECT_EQ(row->content, std::nullopt);
        EXPECT_EQ(row->processingStatus, storage::ProcessingStatus::pending);
        EXPECT_EQ(row->id, row->id.toUpper());
        EXPECT_EQ(usage, QList{services::UsageStats::Event::memoScreenshot});
        EXPECT_EQ(m_wakes, 1);
        // Stops the test on a mismatch, because the next line reads the second event by its index.
        ASSERT_EQ(eventNames(), (QStringList{events::sourceSaved, events::captureSaved}));
        EXPECT_EQ(m_events[1].userInfo.value(events::keys::message).toString(),
                  QStringLiteral("저장했어요 · 스크린샷"));
        EXPECT_EQ(dismissed, 1);
        EXPECT_TRUE(QFile::exists(filePath())) << "the row refers to the file where it lies";
    }
}

TEST_F(ScreenshotPopupModelTest, AFailedSaveKeepsNoteAndFileAndTellsOnlyTheFooter)
{
    auto model = popup();
    model->setUserNote(QStringLiteral("잃으면 안 되는 메모"));
    // With the queue closed the write cannot succeed, which is how the save is made to fail.
    m_queue->close();
    model->save();
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return !model->isSaving(); }));
    deliverEvents();
    EXPECT_EQ(model->saveError(), QStringLiteral("저장하지 못했어요. 다시 눌러 보세요."));
    EXPECT_EQ(model->userNote(), QStringLiteral("잃으면 안 되는 메모"));
    EXPECT_TRUE(QFile::exists(filePath()));
    EXPECT_EQ(eventNames(), QStringList());
    EXPECT_EQ(m_wakes, 0);
    EXPECT_TRUE(usage.isEmpty());
    // The popup stays open with its note, so the user can press save again.
    EXPECT_EQ(dismissed, 0);
}

// The row waits for another program's write lock on a worker: the popup stays, a discard asked
// meanwhile keeps the file the row will refer to, and the save closes the popup once it lands.
TEST_F(ScreenshotPopupModelTest, ASaveWaitingForALockKeepsTheFileThroughADiscard)
{
    auto model = popup();
    {
        // Lives until the end of this block. The row cannot be written before then, so the checks
        // inside it all see a save under way.
        quorlin::test::HeldLock lock(m_queue->path(), quorlin::test::HeldLock::Kind::write);
        ASSERT_TRUE(lock.isHeld()) << lock.error().toStdString();
        model->save();
        EXPECT_TRUE(model->isSaving());
        model->save(); // a second press while the first waits writes nothing more
        model->requestDiscard();
        model->confirmDiscard();
        EXPECT_TRUE(QFile::exists(filePath()));
        EXPECT_EQ(dismissed, 0);
    }
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return !model->isSaving(); }));
    deliverEvents();
    EXPECT_EQ(model->saveError(), std::nullopt);
    EXPECT_EQ(dismissed, 1);
    EXPECT_TRUE(QFile::exists(filePath()));
    const std::optional<storage::Source> row = onlyRow();
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->screenshotPath, savedPath());
    // One pair of events for two presses shows that the second save was ignored.
    EXPECT_EQ(eventNames(), (QStringList{events::sourceSaved, events::captureSaved}));
}

TEST_F(ScreenshotPopupModelTest, EscapeAsksAndDiscardDeletesTheFile)
{
    auto model = popup();
    EXPECT_FALSE(model->showsDiscardConfirm()) << "the starting count is no press";
    EXPECT_EQ(model->discardTitle(), QStringLiteral("이 스크린샷을 버릴까요?"));
    // For the question, a note of spaces counts as no note, although a save would keep those
    // spaces.
    model->setUserNote(QStringLiteral("   "));
    EXPECT_EQ(model->discardTitle(), QStringLiteral("이 스크린샷을 버릴까요?"));
    model->setUserNote(QStringLiteral("메모"));
    EXPECT_EQ(model->discardTitle(), QStringLiteral("스크린샷과 적은 메모를 버릴까요?"));

    relay.press();
    EXPECT_TRUE(model->showsDiscardConfirm());
    model->cancelDiscard();
    EXPECT_FALSE(model->showsDiscardConfirm());
    EXPECT_EQ(model->userNote(), QStringLiteral("메모"));
    relay.press();
    EXPECT_TRUE(model->showsDiscardConfirm()) << "every press asks again";
    EXPECT_EQ(dismissed, 0);

    model->confirmDiscard();
    EXPECT_FALSE(QFile::exists(filePath()));
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(onlyRow(), std::nullopt);
    // The file is already gone and the popup dismissed, so a repeated confirmation must do nothing
    // more.
    model->confirmDiscard();
    EXPECT_EQ(dismissed, 1) << "dismissed at most once";
}

TEST_F(ScreenshotPopupModelTest, AFileThatCannotBeRemovedIsLoggedAndThePopupStillCloses)
{
    // A folder where the capture should be: removing it fails, whoever runs the test.
    CapturedScreenshot shot;
    shot.savedPath = QStringLiteral("raw/screenshots/capture-2.png");
    const QString blocked = locations().resolve(shot.savedPath);
    // Writing a file below this path turns capture-2.png into a folder that is not empty.
    test::writeFile(QDir(blocked).filePath(QStringLiteral("inside")));
    auto model = popup(shot);
    test::LogCapture log;
    model->confirmDiscard();
    EXPECT_EQ(dismissed, 1);
    EXPECT_TRUE(QFileInfo::exists(blocked));
    EXPECT_EQ(log.countStartingWith(QStringLiteral("[Quorlin] Failed to remove discarded screenshot: ")), 1);
}

TEST_F(ScreenshotPopupModelTest, ContextLineNamesWhatWasCaptured)
{
    // A missing value and an empty one differ for the application: a missing one leaves just the
    // title, an empty one still brings the separator, giving " · 제목". An empty title is dropped
    // together with its separator.
    struct Case {
        std::optional<QString> application;
        std::optional<QString> title;
        QString expected;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, QStringLiteral("화면 캡처")},
        {QStringLiteral("Firefox"), QString(), QStringLiteral("Firefox")},
        {QString(), QStringLiteral("제목"), QStringLiteral(" · 제목")},
        {std::nullopt, QStringLiteral("제목"), QStringLiteral("제목")},
        {QStringLiteral("Firefox"), QStringLiteral("제목"), QStringLiteral("Firefox · 제목")},
    };
    for (const Case &c : cases) {
        CapturedScreenshot shot;
        shot.application = c.application;
        shot.windowTitle = c.title;
        EXPECT_EQ(ScreenshotPopupModel::contextText(shot), c.expected);
    }
}

TEST_F(ScreenshotPopupModelTest, AnEditedFileReplacesThePreviewAndAnUnreadableOneKeepsIt)
{
    auto model = popup();
    EXPECT_EQ(model->sizeText(), QStringLiteral("1440 × 900"));
    // The callback only records the path, so no viewer starts.
    model->openImageFile();
    EXPECT_EQ(opened, QStringList{filePath()});

    writeImage(QSize(800, 600), Qt::blue);
    EXPECT_TRUE(model->reloadImage());
    EXPECT_EQ(model->sizeText(), QStringLiteral("800 × 600"));

    // The file still exists but no longer decodes, so the reload reports false and the 800 × 600
    // picture read before it stays.
    test::writeFile(filePath(), "not an image");
    EXPECT_FALSE(model->reloadImage());
    EXPECT_EQ(model->sizeText(), QStringLiteral("800 × 600"));
    // An exact colour can be expected because PNG is lossless and the image has no transparency.
    EXPECT_EQ(model->image().pixelColor(0, 0), QColor(Qt::blue));
}

} // namespace
} // namespace quorlin::capture
