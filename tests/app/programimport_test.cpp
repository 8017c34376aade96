// Imports chosen in the real program's window on a private X server, as a user chooses them,
// and quits that come while they run.
#include "programprocess.h"

#include "storage/datalocations.h"
#include "support/heldlock.h"
#include "support/pdffiles.h"

#include <QScopeGuard>
#include <QSet>
#include <QSettings>

#include <algorithm>
#include <string>

namespace quorlin::app {
namespace {

// The paths the program kept at its quit for the next start to name, as it stored them.
QStringList keptAtQuit(const QString &config)
{
    return QSettings(settingsFile(config), QSettings::IniFormat).value(QStringLiteral("importsStoppedAtQuit")).toStringList();
}

// The names of the files stored as memos in dataRoot's database, read beside the running
// program; empty while it cannot be read.
QStringList importedNames(const QString &dataRoot)
{
    return readColumn(dataRoot, QStringLiteral("SELECT window_title FROM source WHERE type = 'file'")).value_or(QStringList());
}

class ProgramImportTest : public SignedInProgramTest {
protected:
    // How long the 파일 menu may take to open before its keys go again, and how often they go.
    static constexpr int menuPatienceMsecs = 20000;
    static constexpr int menuAttempts = 4;

    // Whether one of program's menus is open: a window of the program beside its main window, as
    // tall as a menu of a few rows (a tooltip or a list of completions is one line).
    bool menuOpen(QProcess &program)
    {
        const QStringList search{QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                 QString::number(program.processId()), QStringLiteral("--name"),
                                 QStringLiteral("^Quorlin$")};
        const QByteArray main = largestWindow(display(), search);
        for (const WindowSize &window : windowSizes(display(), search))
            if (window.id != main && window.height >= 100)
                return true;
        return false;
    }

    // Chooses path in 파일 › 파일·폴더 가져오기… of program's main window with the keyboard, as a
    // user does: Alt selects the menu bar, Right and Down open its second menu, and the import is
    // that menu's third row. Returns once the import panel has taken the choice and closed.
    //
    // A focus change the program makes as its window activates (the pane's screen taking the
    // keyboard) ends the menu bar's wait for Alt's release when it comes between Alt's press and
    // release, which a slow build on a busy machine lets happen: the menu bar then never takes
    // the keys that follow, and the menu never opens. So the keys go again, after Escape has left
    // whatever they did, until the menu shows.
    ::testing::AssertionResult chooseForImport(QProcess &program, QByteArray &output, const QString &path)
    {
        bool menuShown = false;
        for (int attempt = 0; attempt < menuAttempts && !menuShown; ++attempt) {
            if (!focusMainWindow(program, output))
                return ::testing::AssertionFailure() << "no main window";
            if (attempt > 0
                && !xdotool(display(), {QStringLiteral("key"), QStringLiteral("Escape"), QStringLiteral("Escape")}))
                return ::testing::AssertionFailure() << "Escape was not sent";
            if (!xdotool(display(), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("alt")})
                || !xdotool(display(), {QStringLiteral("key"), QStringLiteral("Right"), QStringLiteral("Down")}))
                return ::testing::AssertionFailure() << "the menu keys were not sent";
            [[maybe_unused]] const bool settled = QTest::qWaitFor(
                [&] {
                    output += program.readAll();
                    menuShown = menuOpen(program);
                    return menuShown || program.state() == QProcess::NotRunning;
                },
                menuPatienceMsecs);
        }
        if (!menuShown)
            return ::testing::AssertionFailure() << "the 파일 menu never opened";
        if (!xdotool(display(), {QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Down"),
                                 QStringLiteral("Return")}))
            return ::testing::AssertionFailure() << "the menu row was not chosen";
        const QStringList panelSearch{QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                                      QStringLiteral("--pid"), QString::number(program.processId()),
                                      QStringLiteral("--name"), QStringLiteral("^가져오기$")};
        QByteArray panel;
        [[maybe_unused]] const bool shown = QTest::qWaitFor(
            [&] {
                output += program.readAll();
                return (xdotool(display(), panelSearch, &panel) && !panel.isEmpty())
                       || program.state() == QProcess::NotRunning;
            },
            patienceMsecs);
        if (panel.isEmpty())
            return ::testing::AssertionFailure() << "the import panel never showed";
        // The panel's name field has the focus: a typed folder is imported as a whole.
        if (!xdotool(display(), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::fromLatin1(panel)})
            || !xdotool(display(), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("1"), path})
            || !xdotool(display(), {QStringLiteral("key"), QStringLiteral("Return")}))
            return ::testing::AssertionFailure() << "the path was not typed";
        const bool closed = QTest::qWaitFor(
            [&] {
                output += program.readAll();
                QByteArray still;
                return !xdotool(display(), panelSearch, &still) || still.isEmpty();
            },
            patienceMsecs);
        if (!closed)
            return ::testing::AssertionFailure() << "the import panel stayed open";
        return ::testing::AssertionSuccess();
    }

    // Quits program as quitBy says, Ctrl+Q in its main window, and waits for its end; how long
    // that took (-1 when it never ended).
    qint64 focusQuitAndTime(QProcess &program, QByteArray &output, QuitBy quitBy)
    {
        if (quitBy == QuitBy::ctrlQ) {
            EXPECT_TRUE(focusMainWindow(program, output)) << output.toStdString();
        }
        EXPECT_EQ(program.state(), QProcess::Running) << output.toStdString();
        return quitAndTime(program, output, quitBy);
    }

    // Starts the program again over dataRoot and waits until its main window has
    // taken the files the last quit kept, to name them; whether it did.
    ::testing::AssertionResult nextStartNamesTheKeptFiles(const QString &dataRoot)
    {
        const QString config = configOf(dataRoot);
        const std::unique_ptr<QProcess> next = startWithSettings(dataRoot);
        QByteArray output;
        const bool taken = QTest::qWaitFor(
            [&] {
                output += next->readAll();
                return keptAtQuit(config).isEmpty() || next->state() == QProcess::NotRunning;
            },
            patienceMsecs);
        const bool ended = endsCleanly(*next, output);
        if (!taken || !keptAtQuit(config).isEmpty())
            return ::testing::AssertionFailure() << "the next start left the kept files untold\n" << output.toStdString();
        if (!ended)
            return ::testing::AssertionFailure() << "the next start did not end cleanly\n" << output.toStdString();
        return ::testing::AssertionSuccess();
    }
};

// A folder of 50 files chosen in 파일 › 가져오기, quit as soon as the first is stored: the quit
// ends the program within the bound, and every file is either a memo or kept for the next start,
// which names them. Before, the quit kept only the file being stored, and the next start named
// one file of the 49 not taken.
TEST_F(ProgramImportTest, AFolderImportStoppedAtQuitKeepsEveryFileNotTaken)
{
    // Large enough that the 50 take seconds to store, so the quit comes in the middle.
    const QByteArray text = QByteArray("회의에서 다음 분기 일정과 예산안을 함께 검토했다.\n").repeated(16000);
    const QString folder = path(QStringLiteral("inbox"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QStringList files;
    for (int i = 1; i <= 50; ++i) {
        const QString name = QStringLiteral("memo-%1.txt").arg(i, 2, 10, QLatin1Char('0'));
        QFile file(QDir(folder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_GT(file.write(QStringLiteral("메모 %1\n").arg(i).toUtf8() + text), text.size());
        files.append(file.fileName());
    }
    for (const QuitBy quitBy : {QuitBy::sigterm, QuitBy::ctrlQ}) {
        SCOPED_TRACE(quitName(quitBy));
        const QString dataRoot = path(QStringLiteral("folder-") + QString::fromLatin1(quitName(quitBy)));
        const QString config = configOf(dataRoot);
        const std::unique_ptr<QProcess> program = startWithSettings(dataRoot);
        QByteArray output;
        ASSERT_TRUE(waitForOutput(*program, output, bootstrapped)) << output.toStdString();
        ASSERT_TRUE(chooseForImport(*program, output, folder)) << output.toStdString();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                output += program->readAll();
                return !importedNames(dataRoot).isEmpty() || program->state() == QProcess::NotRunning;
            },
            patienceMsecs))
            << output.toStdString();
        const qint64 quitMsecs = focusQuitAndTime(*program, output, quitBy);
        ASSERT_GE(quitMsecs, 0) << output.toStdString();
        EXPECT_LE(quitMsecs, quitBoundMsecs) << output.toStdString();

        const QStringList kept = keptAtQuit(config);
        const QStringList imported = importedNames(dataRoot);
        // Had every file been stored before the quit, the row would show nothing.
        EXPECT_FALSE(kept.isEmpty()) << output.toStdString();
        QStringList forgotten;
        for (const QString &file : std::as_const(files)) {
            if (!imported.contains(QFileInfo(file).fileName()) && !kept.contains(file) && !kept.contains(folder))
                forgotten.append(QFileInfo(file).fileName());
            EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
        }
        EXPECT_TRUE(forgotten.isEmpty()) << forgotten.join(QLatin1Char(' ')).toStdString() << "\n" << output.toStdString();
        EXPECT_TRUE(nextStartNamesTheKeptFiles(dataRoot));
    }
}

// A file chosen while another program holds the library's write lock past the wait, quit while
// its import waits for that lock or once the lock refused it: the quit ends the program within
// the bound, the file stays where it was and is kept, and the next start, the lock gone, names
// it. Before, the import forgot the file and it had to be chosen again.
TEST_F(ProgramImportTest, AnImportUnderALockIsKeptAtQuit)
{
    const QString file = path(QStringLiteral("report.txt"));
    {
        QFile report(file);
        ASSERT_TRUE(report.open(QIODevice::WriteOnly));
        ASSERT_GT(report.write(QByteArray("분기 보고서 초안\n")), 0);
    }
    const struct {
        const char *name;
        const char *quitAfter; // the log line after which the quit is asked; none: at once
    } cases[] = {
        {"while it waits for the lock", nullptr},
        {"once the lock refused it", "Import failed for report.txt"},
    };
    for (const QuitBy quitBy : {QuitBy::sigterm, QuitBy::ctrlQ}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(quitName(quitBy)) + ", " + c.name);
            const QString dataRoot = path(QStringLiteral("locked-%1-%2").arg(QString::fromLatin1(quitName(quitBy)))
                                              .arg(c.quitAfter ? 1 : 0));
            const QString config = configOf(dataRoot);
            const std::unique_ptr<QProcess> program = startWithSettings(dataRoot);
            QByteArray output;
            ASSERT_TRUE(waitForOutput(*program, output, bootstrapped)) << output.toStdString();
            {
                // Taken once the program has opened the file: its opening needs the file to itself.
                const quorlin::test::HeldLock lock(
                    storage::DataLocations::underBase(dataRoot, QString()).databaseFile(),
                    quorlin::test::HeldLock::Kind::write);
                ASSERT_TRUE(lock.isHeld()) << lock.error().toStdString();
                ASSERT_TRUE(chooseForImport(*program, output, file)) << output.toStdString();
                if (c.quitAfter) {
                    ASSERT_TRUE(waitForOutput(*program, output, c.quitAfter)) << output.toStdString();
                }
                const qint64 quitMsecs = focusQuitAndTime(*program, output, quitBy);
                ASSERT_GE(quitMsecs, 0) << output.toStdString();
                EXPECT_LE(quitMsecs, quitBoundMsecs) << output.toStdString();
            }
            EXPECT_TRUE(QFile::exists(file));
            EXPECT_EQ(keptAtQuit(config), QStringList{file}) << output.toStdString();
            EXPECT_TRUE(importedNames(dataRoot).isEmpty()) << output.toStdString();
            EXPECT_TRUE(nextStartNamesTheKeptFiles(dataRoot));
        }
    }
}

// A PDF of 120 MB of text chosen in 파일 › 가져오기, quit while its pages are read, with every core
// the program may use kept busy: the program ends without waiting for the read (within 2 s by
// hand), stores nothing of the file (no row, no copy left in the library), and keeps it for the
// next start, which names it. Before, the quit waited for the last page: minutes.
TEST_F(ProgramImportTest, AQuitDuringALargePdfsReadDoesNotWaitForIt)
{
    const QString file = path(QStringLiteral("large.pdf"));
    quorlin::test::writeLargeTextPdf(file, qint64(120) << 20);
    const qint64 fileBytes = QFileInfo(file).size();
    m_programCores = someAllowedCores(2);
    for (const QuitBy quitBy : {QuitBy::sigterm, QuitBy::ctrlQ}) {
        SCOPED_TRACE(quitName(quitBy));
        const QString dataRoot = path(QStringLiteral("pdf-") + QString::fromLatin1(quitName(quitBy)));
        const QString config = configOf(dataRoot);
        const QString files = storage::DataLocations::underBase(dataRoot, QString()).filesDirectory();
        // Whole, under its in-progress name: its pages are being read.
        const auto copied = [&] {
            const QFileInfoList copies = QDir(files).entryInfoList(QDir::Files);
            return std::any_of(copies.cbegin(), copies.cend(),
                               [&](const QFileInfo &copy) { return copy.size() == fileBytes; });
        };
        const std::unique_ptr<QProcess> program = startWithSettings(dataRoot);
        QByteArray output;
        ASSERT_TRUE(waitForOutput(*program, output, bootstrapped)) << output.toStdString();
        ASSERT_TRUE(chooseForImport(*program, output, file)) << output.toStdString();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                output += program->readAll();
                return copied() || program->state() == QProcess::NotRunning;
            },
            patienceMsecs))
            << output.toStdString();
        ASSERT_TRUE(importedNames(dataRoot).isEmpty()) << "read before the quit\n" << output.toStdString();
        {
            const BusyCores busy(m_programCores);
            const qint64 quitMsecs = focusQuitAndTime(*program, output, quitBy);
            ASSERT_GE(quitMsecs, 0) << output.toStdString();
            EXPECT_LE(quitMsecs, unwaitedWorkQuitMsecs) << output.toStdString();
        }
        EXPECT_EQ(QFileInfo(file).size(), fileBytes);
        EXPECT_TRUE(importedNames(dataRoot).isEmpty()) << output.toStdString();
        EXPECT_EQ(QDir(files).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), QStringList())
            << output.toStdString();
        EXPECT_EQ(keptAtQuit(config), QStringList{file}) << output.toStdString();
        EXPECT_TRUE(nextStartNamesTheKeptFiles(dataRoot));
    }
}

} // namespace
} // namespace quorlin::app
