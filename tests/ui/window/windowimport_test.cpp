// A real window offscreen over a real application state: drops as Qt drag events, the import
// panel, the real importer on the test's database, and the notices on a stepped clock.
#include "ui/window/import/windowimport.h"

#include "capture/droppedfile.h"
#include "capture/notedrag.h"
#include "capture/fileimporter.h"
#include "platform/appcommands.h"
#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "platform/settings.h"
#include "platform/workpool.h"
#include "storage/sourcerepository.h"
#include "support/eventpolls.h"
#include "support/heldqueue.h"
#include "support/layoutcheck.h"
#include "support/logcapture.h"
#include "support/pdffiles.h"
#include "support/screenshots.h"
#include "support/storagefailure.h"
#include "support/testfiles.h"
#include "ui/design/theme/apptheme.h"
#include <QAbstractButton>
#include "ui/design/containers/quorlintoast.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/window/import/importmessages.h"
#include "ui/window/import/importstoppednotice.h"
#include "ui/window/tabs/tabbar.h"
#include "ui/window/windowfixture.h"
#include "workspace/apptab.h"
#include "workspace/tabgroup.h"
#include "workspace/windowtabs.h"

#include <QBuffer>
#include <QDialogButtonBox>
#include <QImage>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtConcurrent>
#include <QTest>
#include <QThread>

namespace quorlin::ui::window {
namespace {

using design::QuorlinToast;
using Kind = QuorlinToast::Kind;
using test::writeFile;

class WindowImportTest : public windowtest::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        signIn();
        design::AppTheme::setInstantAnimations(true);
        capture::DroppedFile::setStagingFolder(staging());
        m_window = shown();
    }
    void TearDown() override
    {
        capture::NoteDrag::clearDragInFlight();
        m_window.reset();
        capture::DroppedFile::setStagingFolder({});
        design::AppTheme::setInstantAnimations(false);
        WindowFixture::TearDown();
    }

    QString staging() const { return capture::DroppedFile::stagingFolderIn(locations().supportDirectory()); }
    QString inbox(const QString &name = {}) const
    {
        return QDir(tempPath()).filePath(QStringLiteral("inbox/") + name);
    }
    QString writeInbox(const QString &name, const QByteArray &bytes = "글")
    {
        writeFile(inbox(name), bytes);
        return inbox(name);
    }
    static std::unique_ptr<QMimeData> filesMime(const QStringList &paths)
    {
        auto mime = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls.append(QUrl::fromLocalFile(path));
        mime->setUrls(urls);
        return mime;
    }

    WindowImport &import() { return *m_window->windowImport(); }
    QPoint centre() const { return m_window->rect().center(); }

    // A drag entering the window; whether the window took it.
    bool dragEnter(const QMimeData &mime)
    {
        QDragEnterEvent enter(centre(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_window.get(), &enter);
        return enter.isAccepted();
    }
    // The drag entering, then the drop; whether the drop was accepted.
    bool dropOn(const QMimeData &mime)
    {
        dragEnter(mime);
        QDropEvent drop(centre(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_window.get(), &drop);
        return drop.isAccepted();
    }
    // Waits for the next import summary (the workers run on their own).
    void awaitImport(QSignalSpy &finished, int count = 1)
    {
        while (finished.count() < count)
            ASSERT_TRUE(finished.wait(30000));
    }
    int rowCount()
    {
        auto rows = quorlin::test::besideTheWindows([&, &it = state()] { return it.sourceRepository().dbQueue().read(
            [](storage::SqlConnection &db) { return storage::SourceRepository::fetchAllNewestFirst(db).size(); }); });
        return rows ? int(rows.value()) : -1;
    }
    std::optional<importmessages::Toast> toast() const
    {
        if (!m_window->state().statusToast)
            return std::nullopt;
        return importmessages::Toast{*m_window->state().statusToast, m_window->state().statusToastKind};
    }
    // The import request as the menu gives it, delivered.
    static void requestImport()
    {
        platform::AppCommands::instance().requestImport();
        QCoreApplication::processEvents();
    }
    // A notice, delivered through the bus and the adapter.
    static void post(const QString &name, const QVariantMap &userInfo = {})
    {
        platform::EventBus::instance().post(name, userInfo);
        EXPECT_TRUE(quorlin::test::drainPostedEvents());
    }

    std::unique_ptr<MainWindow> m_window;
};

TEST_F(WindowImportTest, DropsAreImportedWithOneSummary)
{
    writeInbox(QStringLiteral("empty/archive.zip"), "PK");
    QDir().mkpath(inbox(QStringLiteral("empty2")));
    test::writeTextPdf(inbox(QStringLiteral("good.pdf")), {QStringLiteral("좋은 문서")});
    writeInbox(QStringLiteral("corrupt.pdf"), "%PDF-1.4 broken");
    writeInbox(QStringLiteral("deck.ppt"), "old");
    writeInbox(QStringLiteral("sheet.xlsx"), "PK");
    writeInbox(QStringLiteral("a.txt"));
    writeInbox(QStringLiteral("b.md"));
    writeInbox(QStringLiteral("c.txt"));

    const struct {
        const char *name;
        QStringList files;
        importmessages::Toast toast;
        int rows; // memos saved by the drop
        int failureLines;
    } cases[] = {
        {"a spreadsheet alone", {"sheet.xlsx"}, {"엑셀·CSV 는 가져오지 않아요", Kind::failure}, 0, 0},
        {"a ppt beside a pdf", {"deck.ppt", "good.pdf"},
         {"1개 가져옴 · 1개는 못 읽는 형식이에요 · ppt 는 pptx 로 저장해서 가져와 주세요", Kind::failure},
         1, 0},
        {"a corrupt pdf beside a good one", {"corrupt.pdf", "good.pdf"},
         {"1개 가져옴 · 1개는 못 읽는 형식이에요", Kind::failure}, 1, 1},
        {"one unreadable file", {"corrupt.pdf"}, {"corrupt.pdf 은 가져올 수 없는 형식이에요", Kind::failure}, 0, 1},
        {"three files", {"a.txt", "b.md", "c.txt"}, {"파일 3개 가져옴", Kind::success}, 3, 0},
        {"one file", {"good.pdf"}, {"good.pdf 가져옴", Kind::success}, 1, 0},
        {"a folder with nothing to import", {"empty"},
         {"empty 에는 가져올 수 있는 파일이 없어요", Kind::failure}, 0, 0},
        {"two such folders", {"empty", "empty2"}, {"가져올 수 있는 파일이 없어요", Kind::failure}, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh staging, so the staged copies keep the names the messages show.
        QDir(staging()).removeRecursively();
        const int before = rowCount();
        QStringList paths;
        for (const QString &file : c.files)
            paths.append(inbox(file));
        QSignalSpy finished(&import(), &WindowImport::importFinished);
        test::LogCapture log;

        ASSERT_TRUE(dropOn(*filesMime(paths)));
        awaitImport(finished);

        EXPECT_EQ(toast(), c.toast);
        EXPECT_EQ(rowCount() - before, c.rows);
        EXPECT_EQ(log.countStartingWith(QStringLiteral("[Quorlin] Import failed for corrupt.pdf: ")),
                  c.failureLines);
        EXPECT_FALSE(m_window->state().isDragOver);
    }

    // Image data without a file becomes a staged capture, imported as an image memo.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    QMimeData imageDrop;
    imageDrop.setData(QStringLiteral("image/png"), png);
    QSignalSpy finished(&import(), &WindowImport::importFinished);
    const int before = rowCount();
    ASSERT_TRUE(dropOn(imageDrop));
    awaitImport(finished);
    ASSERT_TRUE(toast());
    EXPECT_TRUE(toast()->message.startsWith(QStringLiteral("캡처 "))) << toast()->message.toStdString();
    EXPECT_TRUE(toast()->message.endsWith(QStringLiteral(".png 가져옴")));
    EXPECT_EQ(rowCount() - before, 1);
}

// A full disk refused the copies or the rows, and the summary called the files a wrong format.
TEST_F(WindowImportTest, FilesThatCouldNotBeStoredAreNotCalledAWrongFormat)
{
    writeInbox(QStringLiteral("a.txt"));
    writeInbox(QStringLiteral("b.md"));
    const QString files = locations().filesDirectory();
    const struct {
        const char *name;
        QStringList files;
        std::function<void()> refuse; // makes the data folder or the database refuse the write
        std::function<void()> allow;
        importmessages::Toast toast;
    } cases[] = {
        {"the row refused",
         {"a.txt"},
         [this] { setMemoRowsRefused(true); },
         [this] { setMemoRowsRefused(false); },
         {"a.txt 은 저장하지 못했어요 · 저장 공간을 확인해 주세요", Kind::failure}},
        {"the copies refused",
         {"a.txt", "b.md"},
         // A file where the copies' folder belongs: no copy can be written into it.
         [&] { ASSERT_TRUE(QDir(files).removeRecursively()); writeFile(files, "x"); },
         [&] { ASSERT_TRUE(QFile::remove(files)); },
         {"파일을 저장하지 못했어요 · 저장 공간을 확인해 주세요", Kind::failure}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList paths;
        for (const QString &file : c.files)
            paths.append(inbox(file));
        QSignalSpy finished(&import(), &WindowImport::importFinished);
        c.refuse();
        import().importPaths(paths);
        awaitImport(finished);
        c.allow();
        EXPECT_EQ(toast(), c.toast);
        EXPECT_EQ(rowCount(), 0);
    }
}

TEST_F(WindowImportTest, OneDropImportsAtMostFiveHundredFiles)
{
    for (int i = 0; i < 501; ++i)
        writeInbox(QStringLiteral("many/%1.txt").arg(i, 3, 10, QLatin1Char('0')), QByteArray::number(i));
    QSignalSpy finished(&import(), &WindowImport::importFinished);

    import().importPaths({inbox(QStringLiteral("many"))});
    awaitImport(finished);

    EXPECT_EQ(toast(), (importmessages::Toast{QStringLiteral("500개 가져옴 · 한 번에 500개까지만 가져와요"),
                                              Kind::failure}));
    EXPECT_EQ(rowCount(), 500);
}

// A quit during a long import ends it after the file being stored: the rest stay where they
// were, no copy is left without its row, no summary shows, and every file not taken is kept for
// the next start to name.
TEST_F(WindowImportTest, AQuitStopsAnImportAfterTheFileBeingStored)
{
    QStringList many;
    for (int i = 0; i < 20; ++i)
        many.append(writeInbox(QStringLiteral("many/%1.txt").arg(i, 2, 10, QLatin1Char('0')), QByteArray::number(i)));
    QSignalSpy finished(&import(), &WindowImport::importFinished);
    const QDir files(locations().filesDirectory());
    {
        // The first file's row waits for the database while its copy is already in place.
        test::HeldDatabaseQueue held(state().sourceRepository().dbQueue());
        import().importPaths({inbox(QStringLiteral("many"))});
        QTRY_COMPARE_WITH_TIMEOUT(files.entryList(QDir::Files).size(), 1, 30000);
        import().stopImports();
    }
    awaitImport(finished);

    EXPECT_EQ(rowCount(), 1);
    EXPECT_EQ(files.entryList(QDir::Files).size(), 1);
    EXPECT_EQ(toast(), std::nullopt);
    EXPECT_EQ(import().runningImports(), 0);
    EXPECT_EQ(capture::FileImporter::takeNotImportedAtQuit(), many.mid(1));
}

// A quit before the chosen folder was walked keeps the folder itself for the next start.
TEST_F(WindowImportTest, AQuitBeforeTheFolderIsWalkedKeepsTheFolder)
{
    writeInbox(QStringLiteral("many/a.txt"));
    QSignalSpy finished(&import(), &WindowImport::importFinished);
    // Every worker busy: the walk waits its turn behind them.
    QThreadPool &pool = platform::workPool();
    QSemaphore gate;
    QList<QFuture<void>> busy;
    for (int i = 0; i < pool.maxThreadCount(); ++i)
        busy.append(QtConcurrent::run(&pool, [&gate] { gate.acquire(); }));
    import().importPaths({inbox(QStringLiteral("many"))});
    import().stopImports();
    gate.release(int(busy.size()));
    awaitImport(finished);

    EXPECT_EQ(rowCount(), 0);
    EXPECT_EQ(toast(), std::nullopt);
    EXPECT_EQ(capture::FileImporter::takeNotImportedAtQuit(), QStringList{inbox(QStringLiteral("many"))});
}

// A drop is known from the moment it is accepted: a quit before its import begins, whether the
// copy into the staging folder waits for a worker, runs or has just ended, keeps the dropped
// folder itself for the next start to name, stops the copy and leaves no copy behind. Before,
// the quit knew only imports already handed to importPaths: the drop was forgotten and its copy
// stayed in the staging folder.
TEST_F(WindowImportTest, AQuitBeforeADropIsImportedKeepsTheDropAndNoCopy)
{
    // Large enough that its copy takes a while, so the quit can come in the middle of it.
    const QString big = writeInbox(QStringLiteral("drop/big.pdf"), QByteArray(128 << 20, 'x'));
    writeInbox(QStringLiteral("drop/memo.txt"));
    const QString dropped = inbox(QStringLiteral("drop"));
    QThreadPool &pool = platform::workPool();
    const auto stagingEntries = [this] {
        return QDir(staging()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    };
    enum class Moment { beforeTheCopy, duringTheCopy, afterTheCopy };
    const struct {
        const char *name;
        Moment moment;
    } cases[] = {
        {"the copy waits for a worker", Moment::beforeTheCopy},
        {"the copy runs", Moment::duringTheCopy},
        {"the copy has ended, its import not begun", Moment::afterTheCopy},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(staging()).removeRecursively();
        m_window = shown();
        QSignalSpy finished(&import(), &WindowImport::importFinished);
        const auto mime = filesMime({dropped});
        switch (c.moment) {
        case Moment::beforeTheCopy: {
            QSemaphore gate;
            QList<QFuture<void>> busy;
            for (int i = 0; i < pool.maxThreadCount(); ++i)
                busy.append(QtConcurrent::run(&pool, [&gate] { gate.acquire(); }));
            ASSERT_TRUE(dropOn(*mime));
            import().stopImports();
            gate.release(int(busy.size()));
            break;
        }
        case Moment::duringTheCopy: {
            ASSERT_TRUE(dropOn(*mime));
            // Without the events: the quit comes as soon as the copy has begun.
            const QDeadlineTimer patience(60000);
            while (!patience.hasExpired()) {
                QDirIterator copies(staging(), {QStringLiteral("big.pdf")}, QDir::Files | QDir::Hidden,
                                    QDirIterator::Subdirectories);
                if (copies.hasNext())
                    break;
                QThread::yieldCurrentThread();
            }
            import().stopImports();
            break;
        }
        case Moment::afterTheCopy:
            ASSERT_TRUE(dropOn(*mime));
            // Without the events, so the copy's end is not handed to the import yet.
            ASSERT_TRUE(pool.waitForDone(60000));
            ASSERT_FALSE(stagingEntries().isEmpty());
            import().stopImports();
            break;
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return pool.activeThreadCount() == 0; }, 60000));
        QTest::qWait(0);

        EXPECT_EQ(capture::FileImporter::takeNotImportedAtQuit(), QStringList{dropped});
        EXPECT_EQ(stagingEntries(), QStringList());
        EXPECT_EQ(rowCount(), 0);
        EXPECT_EQ(finished.count(), 0);
        EXPECT_EQ(import().runningImports(), 0);
        EXPECT_EQ(toast(), std::nullopt);
        EXPECT_TRUE(QFileInfo::exists(big));
    }
}

// Another program held the database past the wait: the files are kept for the next start at
// once, and imported, with their own summary, once the lock has gone; a quit before that leaves
// them kept and imports nothing more.
TEST_F(WindowImportTest, FilesRefusedByALockAreImportedOnceItGoes)
{
    const QStringList paths = {writeInbox(QStringLiteral("a.txt")), writeInbox(QStringLiteral("b.md"))};
    const importmessages::Toast refused{QStringLiteral("파일을 저장하지 못했어요 · ") + importmessages::lockNote(),
                                        Kind::failure};
    // The quit last: it stops the window's imports for good.
    for (const bool quitFirst : {false, true}) {
        SCOPED_TRACE(quitFirst ? "a quit before the lock goes" : "the lock goes");
        QSignalSpy finished(&import(), &WindowImport::importFinished);
        auto lock = std::make_unique<test::StorageFailure>(state().sourceRepository().dbQueue(),
                                                           test::StorageFailure::Kind::locked);
        const int before = rowCount();
        import().importPaths(paths);
        awaitImport(finished);
        EXPECT_EQ(toast(), refused);
        EXPECT_EQ(rowCount(), before);
        // Kept at once: a kill now still names them at the next start.
        const QStringList kept = capture::FileImporter::takeNotImportedAtQuit();
        EXPECT_EQ(kept, paths);
        capture::FileImporter::rememberNotImportedAtQuit(kept);
        // Looked at while still held: nothing is imported.
        m_calls.advance(WindowImport::lockRetryDelay);
        platform::workPool().waitForDone();
        QCoreApplication::processEvents();
        EXPECT_EQ(rowCount(), before);

        if (quitFirst)
            import().stopImports();
        lock.reset();
        if (quitFirst) {
            m_calls.advance(WindowImport::lockRetryDelay);
            platform::workPool().waitForDone();
            QCoreApplication::processEvents();
            EXPECT_EQ(rowCount(), before);
            EXPECT_EQ(capture::FileImporter::takeNotImportedAtQuit(), paths);
            continue;
        }
        // The clock moves on only until the summary shows, which it would hide.
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 2 || (m_calls.advance(WindowImport::lockRetryDelay), false),
                                 30000);
        EXPECT_EQ(toast(), (importmessages::Toast{QStringLiteral("파일 2개 가져옴"), Kind::success}));
        EXPECT_EQ(rowCount(), before + 2);
        EXPECT_EQ(capture::FileImporter::takeNotImportedAtQuit(), QStringList());
    }
}

// The files the last quit stopped are named at the next start in a notice of their own that
// stays until "확인": a processed memo's toast shown meanwhile neither covers nor replaces it,
// and that toast's time passing leaves it. They stay kept until the notice has been drawn: a
// start that ends before its first frame names them again, and a torn-off window names none.
// Before, one status toast told them, which the next toast replaced and 2.4 s took away, and
// the list was forgotten as the window showed, drawn or not.
TEST_F(WindowImportTest, FilesAQuitStoppedAreNamedUntilTheNoticeIsDismissed)
{
    m_window.reset();
    QStringList stopped;
    for (int i = 1; i <= 7; ++i)
        stopped.append(inbox(QStringLiteral("%1 보고서.pdf").arg(i)));
    capture::FileImporter::rememberNotImportedAtQuit(stopped);
    {
        // Ended before its first frame.
        MainWindow unseen(setup());
        unseen.resize(1100, 720);
        unseen.show();
        ASSERT_TRUE(unseen.importStoppedNotice());
        EXPECT_FALSE(unseen.importStoppedNotice()->toast()->hasBeenDrawn());
    }
    EXPECT_EQ(capture::FileImporter::notImportedAtQuit(), stopped);
    const auto torn = shown({}, tornWindow());
    EXPECT_FALSE(torn->importStoppedNotice());
    EXPECT_EQ(capture::FileImporter::notImportedAtQuit(), stopped);

    m_window = shown();
    const QPointer<ImportStoppedNotice> notice = m_window->importStoppedNotice();
    ASSERT_TRUE(notice);
    ASSERT_TRUE(test::processEventsUntil([&] { return notice->toast()->hasBeenDrawn(); }));
    EXPECT_EQ(capture::FileImporter::notImportedAtQuit(), QStringList());
    EXPECT_EQ(notice->toast()->message(),
              QStringLiteral("파일 7개는 종료하느라 가져오지 못했어요 · 다시 가져와 주세요\n1 보고서.pdf, "
                             "2 보고서.pdf, 3 보고서.pdf, 4 보고서.pdf, 5 보고서.pdf 외 2개"));
    EXPECT_EQ(notice->toast()->kind(), Kind::failure);
    EXPECT_EQ(notice->dismissButton()->text(), QStringLiteral("확인"));

    const auto expectShownWhole = [&] {
        ASSERT_TRUE(notice);
        EXPECT_TRUE(notice->isVisible());
        const QRect panes(m_window->panes()->mapTo(m_window.get(), QPoint(0, 0)), m_window->panes()->size());
        const QRect shown(notice->mapTo(m_window.get(), QPoint(0, 0)), notice->size());
        EXPECT_TRUE(panes.contains(shown)) << "in the panes";
        if (const TabBar *bar = m_window->tabBar()) {
            EXPECT_LE(shown.bottom(), bar->mapTo(m_window.get(), QPoint(0, 0)).y()) << "above the tab strip";
        }
        // It covers nothing of the window (once over the panes, it hid the library's "선택"):
        // no widget beside it lies under it.
        test::LayoutAllowances onlyOverlapsOfTheNotice = windowtest::mainWindowAllowances();
        onlyOverlapsOfTheNotice.allows = [&](const test::LayoutProblem &problem) {
            return problem.kind != test::LayoutProblem::Kind::overlapsSibling
                || (problem.widget != notice.data() && problem.other != notice.data());
        };
        EXPECT_TRUE(test::isLaidOutCleanly(*m_window, onlyOverlapsOfTheNotice));
        // Its whole text fits.
        EXPECT_GE(notice->toast()->height(), notice->toast()->heightForWidth(notice->toast()->width()));
    };
    expectShownWhole();
    post(events::sourceProcessed, {{events::keys::title, QStringLiteral("노트 26")}});
    m_calls.advance(WindowImport::processedDelay);
    EXPECT_EQ(toast(), (importmessages::Toast{QStringLiteral("‘노트 26’ 정리 완료"), Kind::success}));
    QWidget *toastHost = m_window->statusToastView()->parentWidget();
    ASSERT_TRUE(test::processEventsUntil([&] { return m_window->statusToastView()->hasBeenDrawn(); }));
    expectShownWhole();
    EXPECT_FALSE(toastHost->geometry().intersects(notice->geometry()));
    m_calls.advance(MainWindow::toastDuration);
    EXPECT_EQ(toast(), std::nullopt);
    expectShownWhole();
    // A narrower window keeps it whole over the panes.
    m_window->resize(760, 600);
    QCoreApplication::processEvents();
    expectShownWhole();

    notice->dismissButton()->click();
    EXPECT_TRUE(test::processEventsUntil([&] { return !notice; }));
    EXPECT_EQ(m_window->importStoppedNotice(), nullptr);
    EXPECT_EQ(capture::FileImporter::notImportedAtQuit(), QStringList());
}

TEST_F(WindowImportTest, TheOverlayShowsOnlyForOutsideFiles)
{
    const QString file = writeInbox(QStringLiteral("a.txt"));
    const auto files = filesMime({file});
    QMimeData png;
    png.setData(QStringLiteral("image/png"), "png");
    QMimeData ownRow;
    ownRow.setText(QStringLiteral("quorlin-memos:A"));

    EXPECT_TRUE(dragEnter(*files));
    EXPECT_TRUE(m_window->state().isDragOver);
    EXPECT_TRUE(m_window->dropTarget()->isVisible());
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(m_window.get(), &leave);
    EXPECT_FALSE(m_window->dropTarget()->isVisible());

    EXPECT_TRUE(dragEnter(png));
    EXPECT_TRUE(m_window->state().isDragOver);
    QCoreApplication::sendEvent(m_window.get(), &leave);

    EXPECT_FALSE(dragEnter(ownRow));
    EXPECT_FALSE(m_window->state().isDragOver);

    // A row of the program's own, even one carrying a file, never shows the overlay.
    capture::NoteDrag::setDragInFlight(QStringLiteral("quorlin-memos:A"));
    EXPECT_FALSE(dragEnter(*files));
    EXPECT_FALSE(m_window->dropTarget()->isVisible());
    capture::NoteDrag::clearDragInFlight();
}

// Mended: under the settings page a drop was accepted and then did nothing, so the source
// thought its files delivered.
TEST_F(WindowImportTest, TheSettingsPageRefusesDrops)
{
    const auto files = filesMime({writeInbox(QStringLiteral("a.txt"))});
    m_window->openSettings();

    EXPECT_FALSE(dragEnter(*files));
    EXPECT_FALSE(m_window->dropTarget()->isVisible());
    EXPECT_FALSE(dropOn(*files));
    QCoreApplication::processEvents();
    EXPECT_EQ(import().runningImports(), 0);
    EXPECT_FALSE(QDir(staging()).exists());

    requestImport();
    EXPECT_EQ(import().importPanel(), nullptr);
    import().importPaths({inbox(QStringLiteral("a.txt"))});
    EXPECT_EQ(import().runningImports(), 0);
    EXPECT_FALSE(toast());
}

TEST_F(WindowImportTest, TheImportPanelTakesFilesAndFoldersTogether)
{
    writeInbox(QStringLiteral("a.txt"));
    writeInbox(QStringLiteral("folder/b.md"));
    writeInbox(QStringLiteral("folder/deeper/c.txt"));

    requestImport();
    QFileDialog *panel = import().importPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->windowTitle(), WindowImport::panelTitle);
    EXPECT_TRUE(panel->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFiles);
    auto *message = panel->findChild<QLabel *>(QStringLiteral("importPanelMessage"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), QStringLiteral("메모로 저장할 파일이나 폴더를 고르세요. 폴더는 안의 "
                                              "글·PDF·이미지를 모두 가져와요."));
    QPushButton *accept = panel->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Open);
    ASSERT_NE(accept, nullptr);

    panel->setDirectory(inbox());
    auto *name = panel->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(QStringLiteral("\"a.txt\" \"folder\""));
    EXPECT_EQ(accept->text(), WindowImport::panelTitle);
    // A second request while it shows opens no second panel.
    requestImport();
    EXPECT_EQ(import().importPanel(), panel);

    QSignalSpy finished(&import(), &WindowImport::importFinished);
    accept->click();
    awaitImport(finished);
    EXPECT_EQ(toast(), (importmessages::Toast{QStringLiteral("파일 3개 가져옴"), Kind::success}));
    EXPECT_EQ(rowCount(), 3);
    // Picked files are imported where they are: nothing is staged.
    EXPECT_FALSE(QDir(staging()).exists());

    // The sidebar's import button opens the same panel in its window.
    QCoreApplication::processEvents();
    QAbstractButton *button = nullptr;
    for (auto *candidate : m_window->sidebar()->findChildren<QAbstractButton *>())
        if (candidate->accessibleName() == QStringLiteral("파일·폴더 가져오기"))
            button = candidate;
    ASSERT_NE(button, nullptr);
    button->click();
    QCoreApplication::processEvents();
    ASSERT_NE(import().importPanel(), nullptr);
    import().importPanel()->reject();
}

TEST_F(WindowImportTest, ProcessedMemosGatherIntoOneToast)
{
    const auto processed = [](const std::optional<QString> &title) {
        post(events::sourceProcessed,
             title ? QVariantMap{{events::keys::title, *title}} : QVariantMap{});
    };
    for (int i = 0; i < 5; ++i) {
        processed(QStringLiteral("메모 %1").arg(i));
        m_calls.advance(std::chrono::milliseconds(500));
    }
    EXPECT_FALSE(toast());
    m_calls.advance(std::chrono::milliseconds(699));
    EXPECT_FALSE(toast());
    m_calls.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(toast(), (importmessages::Toast{QStringLiteral("메모 5개 정리 완료"), Kind::success}));

    const struct {
        const char *name;
        std::optional<QString> title;
        QString message;
    } singles[] = {
        {"with a title", QStringLiteral("회의록"), QStringLiteral("‘회의록’ 정리 완료")},
        {"without one", std::nullopt, QStringLiteral("‘메모’ 정리 완료")},
    };
    for (const auto &c : singles) {
        SCOPED_TRACE(c.name);
        processed(c.title);
        m_calls.advance(WindowImport::processedDelay);
        EXPECT_EQ(toast(), (importmessages::Toast{c.message, Kind::success}));
    }
}

// Mended: the processed delay and the toast's hide timer shared one slot, so a status toast
// shown during the delay cancelled the processed toast and its count leaked into the next one.
TEST_F(WindowImportTest, AStatusToastNeitherCancelsNorInflatesTheProcessedToast)
{
    post(events::sourceProcessed, {{events::keys::title, QStringLiteral("첫 메모")}});
    m_calls.advance(std::chrono::milliseconds(600));
    m_window->showStatusToast(QStringLiteral("파일 2개 가져옴"), Kind::success);
    m_calls.advance(std::chrono::milliseconds(600));
    EXPECT_EQ(toast(), (importmessages::Toast{QStringLiteral("‘첫 메모’ 정리 완료"), Kind::success}));

    post(events::sourceProcessed, {{events::keys::title, QStringLiteral("둘째 메모")}});
    m_calls.advance(WindowImport::processedDelay);
    EXPECT_EQ(toast(), (importmessages::Toast{QStringLiteral("‘둘째 메모’ 정리 완료"), Kind::success}));
}

TEST_F(WindowImportTest, NoticesShowInTheReceivingWindowOnly)
{
    const auto rejected = [](const QStringList &names) {
        return [names] {
            platform::AppCommands::instance().rejectDrop(names);
            QCoreApplication::processEvents();
        };
    };
    const auto posted = [](const QString &event, const QVariantMap &userInfo) {
        return [event, userInfo] { post(event, userInfo); };
    };
    const struct {
        const char *name;
        std::function<void()> send;
        std::optional<importmessages::Toast> toast;
    } cases[] = {
        {"two rejected", rejected({QStringLiteral("a.key"), QStringLiteral("b.key")}),
         importmessages::Toast{QStringLiteral("2개는 가져올 수 없는 형식이에요"), Kind::failure}},
        {"one rejected", rejected({QStringLiteral("a.key")}),
         importmessages::Toast{QStringLiteral("a.key 은 가져올 수 없는 형식이에요"), Kind::failure}},
        {"no names", rejected({}), std::nullopt},
        {"a wiki page", posted(events::wikiUpdated, {{events::keys::title, QStringLiteral("독서")}}),
         importmessages::Toast{QStringLiteral("위키 ‘독서’ 정리 완료"), Kind::success}},
        {"a wiki page without a title", posted(events::wikiUpdated, {}), std::nullopt},
        {"two pages delivered together, the last without a title",
         [] {
             platform::EventBus::instance().post(events::wikiUpdated, {{events::keys::title, QStringLiteral("여행")}});
             post(events::wikiUpdated, {{events::keys::id, QStringLiteral("W2")}});
         },
         importmessages::Toast{QStringLiteral("위키 ‘여행’ 정리 완료"), Kind::success}},
    };
    const workspace::WindowId tornId = workspace::WindowId::create();
    workspace::AppTab tab(workspace::AppRoute::convos());
    space().adoptWindow(std::make_unique<workspace::WindowTabs>(workspace::TabGroup({tab}, tab.id),
                                                                locations().notesDirectory()),
                        tornId);
    const auto torn = shown({}, tornId);
    m_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_calls.advance(MainWindow::toastDuration);
        c.send();
        EXPECT_EQ(toast(), c.toast);
        EXPECT_FALSE(torn->state().statusToast);
    }
    post(events::sourceProcessed);
    m_calls.advance(WindowImport::processedDelay);
    EXPECT_FALSE(torn->state().statusToast);
    EXPECT_TRUE(toast());
}

// For looking at by eye: the drop overlay and the failure toast with the ppt note, in both
// schemes (written only when QUORLIN_SHOTS_DIR names a folder).
TEST_F(WindowImportTest, ScreenshotsOfTheOverlayAndTheImportToast)
{
    const auto files = filesMime({writeInbox(QStringLiteral("a.txt"))});
    for (const design::AppearanceMode mode : {design::AppearanceMode::light, design::AppearanceMode::dark}) {
        const QString scheme =
            mode == design::AppearanceMode::light ? QStringLiteral("light") : QStringLiteral("dark");
        SCOPED_TRACE(scheme.toStdString());
        design::Appearance::shared().apply(mode);
        m_calls.advance(MainWindow::toastDuration); // the other scheme's toast goes
        QCoreApplication::processEvents();

        ASSERT_TRUE(dragEnter(*files));
        test::checkAndSaveShot(*m_window, QStringLiteral("import-drop-overlay"), scheme,
                               windowtest::mainWindowAllowances());
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(m_window.get(), &leave);

        capture::ImportableScan scan;
        scan.files = {QStringLiteral("/in/보고서.pdf")};
        scan.legacyPresentationCount = 1;
        scan.skippedCount = 1;
        const importmessages::Toast summary = importmessages::summary(scan, 1);
        m_window->showStatusToast(summary.message, summary.kind);
        QCoreApplication::processEvents();
        test::checkAndSaveShot(*m_window, QStringLiteral("import-failure-toast"), scheme,
                               windowtest::mainWindowAllowances());

        // The next start's notice of files a quit stopped, beside a status toast.
        auto notice = std::make_unique<ImportStoppedNotice>(
            QStringList{QStringLiteral("/in/회의록.pdf"), QStringLiteral("/in/사진들")}, m_window.get(),
            m_window->panes());
        QCoreApplication::processEvents();
        test::checkAndSaveShot(*m_window, QStringLiteral("import-stopped-notice"), scheme,
                               windowtest::mainWindowAllowances());
    }
}

} // namespace
} // namespace quorlin::ui::window
