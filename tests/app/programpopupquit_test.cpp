// Quits of the real program on a private X server while its quick memo is open, as a user or the
// desktop asks for them, with and without another program holding the library's write lock.
#include "programprocess.h"

#include "app/memosaves.h"
#include "storage/datalocations.h"
#include "support/heldlock.h"

#include <QFileInfo>

#include <optional>
#include <string>

namespace quorlin::app {
namespace {

// The texts of the notes stored in dataRoot's database, one a line, read beside the running
// program; "(unreadable)" while it cannot be read.
std::string storedNotes(const QString &dataRoot)
{
    const std::optional<QStringList> notes = readColumn(dataRoot, QStringLiteral("SELECT content FROM source WHERE type = 'note'"));
    return notes ? notes->join(QLatin1Char('\n')).toStdString() : std::string("(unreadable)");
}

// The whole text of the file at path; empty when there is none.
QByteArray fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ProgramPopupQuitTest : public SignedInProgramTest {
protected:
    // The visible windows of program named "Quorlin" (the main window, and the popups, which
    // have no title of their own), in the order the X server lists them.
    QStringList namedWindows(QProcess &program)
    {
        QProcess search;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display());
        search.setProcessEnvironment(environment);
        search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                 QStringLiteral("--pid"), QString::number(program.processId()),
                                                 QStringLiteral("--name"), QStringLiteral("^Quorlin$")});
        if (!search.waitForFinished(patienceMsecs))
            return {};
        return QString::fromLatin1(search.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Opens the quick memo with its global key and types text into it; the main window's id, or
    // empty (and the test failed) when either did not show. The typed text has reached the
    // program once its session file holds the popup's draft.
    QString typeQuickMemo(QProcess &program, QByteArray &output, const QString &dataRoot, const QString &text)
    {
        QStringList windows;
        [[maybe_unused]] const bool mainShown = QTest::qWaitFor(
            [&] {
                output += program.readAll();
                windows = namedWindows(program);
                return windows.size() == 1 || program.state() == QProcess::NotRunning;
            },
            patienceMsecs);
        if (windows.size() != 1) {
            ADD_FAILURE() << "no main window\n" << output.toStdString();
            return {};
        }
        const QString main = windows.first();
        EXPECT_TRUE(xdotool(display(), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"),
                                        QStringLiteral("alt+shift+m")}));
        QString popup;
        [[maybe_unused]] const bool popupShown = QTest::qWaitFor(
            [&] {
                output += program.readAll();
                for (const QString &window : namedWindows(program))
                    if (window != main)
                        popup = window;
                return !popup.isEmpty() || program.state() == QProcess::NotRunning;
            },
            patienceMsecs);
        if (popup.isEmpty()) {
            ADD_FAILURE() << "the quick memo never showed\n" << output.toStdString();
            return {};
        }
        // Letters alone: xdotool's typing of other characters remaps keys and drops some.
        EXPECT_TRUE(xdotool(display(), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), popup}));
        EXPECT_TRUE(xdotool(display(), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), text}));
        const QString session = QDir(dataRoot).filePath(QStringLiteral("support/session.json"));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                output += program.readAll();
                return fileText(session).contains(text.toUtf8()) || program.state() == QProcess::NotRunning;
            },
            patienceMsecs))
            << "the typed text never reached the program\n" << output.toStdString();
        return main;
    }
};

// A quit asked while the quick memo holds typed text ends the program with status 0 within the
// quit's bound, from the user (Ctrl+Q in the main window) or the desktop (SIGTERM), and the text
// is stored: at once, or, while another program holds the library's write lock, kept and stored
// by the next start. The popup's draft does not come back with the session. Before, the popup
// took the quit's close for Escape and refused it: Ctrl+Q took the main window away and left the
// process running with nothing on screen, and the text was stored only much later.
TEST_F(ProgramPopupQuitTest, AQuitWithTheQuickMemoOpenEndsTheProgramAndStoresItsText)
{
    for (const QuitBy quitBy : {QuitBy::ctrlQ, QuitBy::sigterm}) {
        for (const bool locked : {false, true}) {
            SCOPED_TRACE(std::string(quitName(quitBy)) + (locked ? ", the library locked" : ""));
            const QString dataRoot = path(QStringLiteral("popup-%1-%2").arg(QString::fromLatin1(quitName(quitBy))).arg(int(locked)));
            const QString text = QStringLiteral("quick memo typed before the quit %1 %2").arg(int(quitBy)).arg(int(locked));
            const std::unique_ptr<QProcess> program = startWithSettings(dataRoot);
            QByteArray output;
            ASSERT_TRUE(waitForOutput(*program, output, bootstrapped)) << output.toStdString();
            const QString main = typeQuickMemo(*program, output, dataRoot, text);
            ASSERT_FALSE(main.isEmpty());
            const QString databaseFile = storage::DataLocations::underBase(dataRoot, QString()).databaseFile();
            std::optional<quorlin::test::HeldLock> lock;
            if (locked) {
                // Taken once the program has opened the file: its opening needs the file to itself.
                lock.emplace(databaseFile, quorlin::test::HeldLock::Kind::write);
                ASSERT_TRUE(lock->isHeld()) << lock->error().toStdString();
            }
            if (quitBy == QuitBy::ctrlQ) {
                ASSERT_TRUE(xdotool(display(), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), main}));
            }
            const qint64 quitMsecs = quitAndTime(*program, output, quitBy);
            ASSERT_GE(quitMsecs, 0) << output.toStdString();
            EXPECT_LE(quitMsecs, quitBoundMsecs) << output.toStdString();
            lock.reset();

            const QString kept = MemoSaves::draftFileIn(QDir(dataRoot).filePath(QStringLiteral("support")));
            EXPECT_FALSE(fileText(QDir(dataRoot).filePath(QStringLiteral("support/session.json"))).contains(text.toUtf8()));
            EXPECT_EQ(storedNotes(dataRoot), locked ? std::string() : text.toStdString()) << output.toStdString();
            EXPECT_EQ(fileText(kept).contains(text.toUtf8()), locked) << output.toStdString();

            const std::unique_ptr<QProcess> next = startWithSettings(dataRoot);
            QByteArray nextOutput;
            ASSERT_TRUE(waitForOutput(*next, nextOutput, bootstrapped)) << nextOutput.toStdString();
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    nextOutput += next->readAll();
                    return storedNotes(dataRoot) == text.toStdString() || next->state() == QProcess::NotRunning;
                },
                patienceMsecs))
                << nextOutput.toStdString();
            EXPECT_TRUE(endsCleanly(*next, nextOutput)) << nextOutput.toStdString();
            EXPECT_EQ(storedNotes(dataRoot), text.toStdString());
            EXPECT_FALSE(QFileInfo::exists(kept));
        }
    }
}

} // namespace
} // namespace quorlin::app
