#pragma once

// The built program started as a process, as a user or the desktop starts it: the fixture and
// helpers its tests share.

#include "storage/source.h"
#include "support/closedport.h"
#include "support/xvfbserver.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace quorlin::app {

// Shows the program's windows on the X server at display (":N"), or headless when it is empty.
void setScreen(QProcessEnvironment &environment, const QString &display);

// On the data root at root, with the backends at backendUrl and the model manifest at
// manifestUrl, headless unless a display is given; makes the private runtime folder.
QProcessEnvironment programEnvironment(const QString &root, const QString &backendUrl, const QString &manifestUrl,
                                       const QString &display = {});

// Ends the running program with SIGTERM; true when it ended cleanly.
bool endsCleanly(QProcess &program, QByteArray &output);

// The log line of the bootstrap's housekeeping: the program has started in full.
inline constexpr const char *bootstrapped = "Skip orphan sweep";

// How a quit reaches the program: from the desktop or the system (SIGTERM), or from the user
// (Ctrl+Q in its main window, which closes the windows before the event loop ends).
enum class QuitBy { sigterm, ctrlQ };

inline const char *quitName(QuitBy quitBy)
{
    return quitBy == QuitBy::sigterm ? "SIGTERM" : "Ctrl+Q";
}

// Runs xdotool on the X server at display; whether it succeeded, with its first output line
// in answer when asked.
bool xdotool(const QString &display, const QStringList &arguments, QByteArray *answer = nullptr);

// A window's X id, as xdotool writes it, and its size.
struct WindowSize {
    QByteArray id;
    qint64 width = 0;
    qint64 height = 0;
};

// The windows an xdotool search (its arguments) finds on display, with their sizes; those gone
// before their size was read are left out.
QList<WindowSize> windowSizes(const QString &display, const QStringList &search);
// The largest of them; empty when it finds none.
QByteArray largestWindow(const QString &display, const QStringList &search);

// The bound catches a quit that waits for work (such waits ran to tens of seconds). The sanitizers
// make every step two to three times slower, and a loaded machine slower again (a quit took 6.0 s
// under them beside a full build, and up to 14.9 s on two cores beside three busy loops), so their
// build allows fifteen times as long; elsewhere it stays 2 s.
#ifdef QUORLIN_SANITIZED
inline constexpr qint64 quitBoundMsecs = 15 * 2000;
#else
inline constexpr qint64 quitBoundMsecs = 2000;
#endif

// How long a quit that leaves work it cannot stop (a PDF's page being read, a word being
// recognised) to the end of the process may take before the test fails, beside busy loops on
// every core the program may use: ten times the bound, for a loaded machine (such quits took 0.8
// to 1.7 s beside two busy loops on each of two cores, once 6.8 s beside a build); it catches a
// quit that waits for that work, which took over a minute there for a screenshot's reading and
// minutes for a large PDF's.
inline constexpr qint64 unwaitedWorkQuitMsecs = 10 * quitBoundMsecs;

// Up to count of the processors this test process may run on, as "taskset -c" lists them
// ("4,5"); the programs started on them and the busy loops beside them share those.
QString someAllowedCores(int count);

// Busy loops, two on each processor of a "taskset -c" list, for the object's lifetime: other
// programs keeping every core the program may use busy.
class BusyCores {
public:
    explicit BusyCores(const QString &cores);
    ~BusyCores();
    BusyCores(const BusyCores &) = delete;
    BusyCores &operator=(const BusyCores &) = delete;

private:
    std::atomic_bool m_stop{false};
    std::vector<std::thread> m_loops;
};

// The names of program's threads (its tasks' "comm"), one per thread; empty once it has ended.
QStringList threadNames(const QProcess &program);

// The built program, started headless (offscreen platform) over data roots in one temporary
// folder, with its own runtime folder (where the single-instance lock and socket lie) and every
// remote address pointing at a closed local port.
class ProgramProcessTest : public ::testing::Test {
protected:
    // The longest any step may take; only keeps a broken program from hanging the run.
    static constexpr int patienceMsecs = 60000;

    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        ASSERT_TRUE(QDir(m_root.path()).mkpath(QStringLiteral("runtime")));
        QFile::setPermissions(path(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ASSERT_TRUE(m_closed.reserve(0));
    }

    QString path(const QString &name) const { return QDir(m_root.path()).filePath(name); }

    // The private X server of the programs quit with Ctrl+Q, started on first use; empty (and
    // the test failed) when Xvfb cannot start.
    QString display()
    {
        if (!m_xvfb) {
            m_xvfb = std::make_unique<quorlin::test::XvfbServer>();
            QString error;
            if (!m_xvfb->start(&error))
                ADD_FAILURE() << error.toStdString();
        }
        return m_xvfb->display();
    }

    // The display a program quit by quitBy shows its windows on: none for a signal.
    QString displayFor(QuitBy quitBy) { return quitBy == QuitBy::ctrlQ ? display() : QString(); }

    // The main window of program on the private X server, focused to take keys, once it shows;
    // false when the program ended or showed none within the patience.
    bool focusMainWindow(QProcess &program, QByteArray &output)
    {
        QByteArray window;
        // By its title and its size: another of the program's windows (an alert, a toast) may
        // be visible too, and so may its untitled popups (a tooltip, the import panel's list of
        // completions still closing), which are named after the program; keys typed into one
        // never reach the main window's menu.
        const QStringList search{QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                 QString::number(program.processId()), QStringLiteral("--name"),
                                 QStringLiteral("^Quorlin$")};
        [[maybe_unused]] const bool shown = QTest::qWaitFor(
            [&] {
                output += program.readAll();
                window = largestWindow(display(), search);
                return !window.isEmpty() || program.state() == QProcess::NotRunning;
            },
            patienceMsecs);
        if (window.isEmpty())
            return false;
        return xdotool(display(), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::fromLatin1(window)});
    }

    // Asks program to quit as quitBy says; for Ctrl+Q its main window must have the focus.
    void quit(QProcess &program, QuitBy quitBy)
    {
        if (quitBy == QuitBy::sigterm) {
            ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        } else {
            EXPECT_TRUE(xdotool(display(), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"),
                                            QStringLiteral("ctrl+q")}));
        }
    }

    // Asks program to quit as quitBy says (for Ctrl+Q its main window must have the focus) and
    // waits for its end, which must be clean (status 0); how long that took, -1 when it did not
    // end within the patience.
    qint64 quitAndTime(QProcess &program, QByteArray &output, QuitBy quitBy)
    {
        QElapsedTimer sinceQuit;
        sinceQuit.start();
        quit(program, quitBy);
        if (!waitForEnd(program, output))
            return -1;
        const qint64 elapsed = sinceQuit.elapsed();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0) << output.toStdString();
        return elapsed;
    }

    // A program started with arguments over dataRoot, its output and errors merged; headless
    // unless a display is given.
    std::unique_ptr<QProcess> start(const QString &dataRoot, const QStringList &arguments = {},
                                    const QString &xDisplay = {})
    {
        auto program = std::make_unique<QProcess>();
        program->setProcessEnvironment(environmentFor(dataRoot, xDisplay));
        program->setProcessChannelMode(QProcess::MergedChannels);
        launch(*program, arguments);
        EXPECT_TRUE(program->waitForStarted(patienceMsecs));
        return program;
    }

    // Starts the built program in program with arguments, on m_programCores when set.
    void launch(QProcess &program, const QStringList &arguments) const
    {
        if (m_programCores.isEmpty()) {
            program.start(QStringLiteral(QUORLIN_PROGRAM), arguments);
            return;
        }
        // taskset runs the program in its own process: the id is the program's.
        program.start(QStringLiteral("taskset"),
                      QStringList{QStringLiteral("-c"), m_programCores, QStringLiteral(QUORLIN_PROGRAM)} + arguments);
    }

    // The environment of a program over dataRoot, headless unless a display is given.
    QProcessEnvironment environmentFor(const QString &dataRoot, const QString &xDisplay = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        setScreen(environment, xDisplay);
        environment.insert(QStringLiteral("QUORLIN_DATA_ROOT"), dataRoot);
        environment.insert(QStringLiteral("QUORLIN_MODELS_DIR"), path(QStringLiteral("models")));
        environment.insert(QStringLiteral("QUORLIN_MODEL_MANIFEST_URL"),
                           m_closed.baseUrl() + QStringLiteral("/manifest.json"));
        environment.insert(QStringLiteral("QUORLIN_BACKEND_URL"), m_closed.baseUrl());
        environment.insert(QStringLiteral("QUORLIN_OPENAI_BASE_URL"), m_closed.baseUrl());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("runtime")));
        return environment;
    }

    // Reads the program's output into output until it holds text or the program has ended;
    // true when the text came.
    static bool waitForOutput(QProcess &program, QByteArray &output, const char *text)
    {
        [[maybe_unused]] const bool settled = QTest::qWaitFor(
            [&] {
                output += program.readAll();
                return output.contains(text) || program.state() == QProcess::NotRunning;
            },
            patienceMsecs);
        output += program.readAll();
        return output.contains(text);
    }

    // Waits for the end of a program that should end by itself; false (and the program killed)
    // when it is still running after the patience.
    static bool waitForEnd(QProcess &program, QByteArray &output)
    {
        const bool ended = program.waitForFinished(patienceMsecs);
        if (!ended) {
            program.kill();
            program.waitForFinished(patienceMsecs);
        }
        output += program.readAll();
        return ended;
    }

    // Sends signalNumber once the program has started in full; whether it then ended by itself
    // with status 0.
    static ::testing::AssertionResult endsOnSignal(QProcess &program, QByteArray &output, int signalNumber)
    {
        if (!waitForOutput(program, output, bootstrapped))
            return ::testing::AssertionFailure() << "never started in full";
        if (program.state() != QProcess::Running)
            return ::testing::AssertionFailure() << "ended before the signal";
        ::kill(static_cast<pid_t>(program.processId()), signalNumber);
        if (!waitForEnd(program, output))
            return ::testing::AssertionFailure() << "still running after the signal";
        if (program.exitStatus() != QProcess::NormalExit || program.exitCode() != 0)
            return ::testing::AssertionFailure() << "ended with status " << program.exitCode();
        return ::testing::AssertionSuccess();
    }

    // One row of QuitsWithinTwoSecondsWhileTheModelIsPrepared: a slow test package holding an
    // unused weight of unusedWeightBytes (none when 0).
    void quitsWhileTheModelIsPrepared(QuitBy quitBy, qint64 unusedWeightBytes);

    QTemporaryDir m_root;
    // The processors ("taskset -c" list) the programs started from now on run on; all those
    // allowed when empty.
    QString m_programCores;
    quorlin::test::ClosedPort m_closed;
    std::unique_ptr<quorlin::test::XvfbServer> m_xvfb;
};

// The program's settings file in the configuration folder config.
QString settingsFile(const QString &config);

// The program signed in, with the onboarding done, on the private X server: no gate covers its
// window, and its menus and global keys act.
class SignedInProgramTest : public ProgramProcessTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The configuration folder of the program over dataRoot: its settings of its own.
    static QString configOf(const QString &dataRoot) { return dataRoot + QStringLiteral("-config"); }

    // The program over dataRoot on the private X server, with its settings in configOf(dataRoot),
    // where the onboarding is done.
    std::unique_ptr<QProcess> startWithSettings(const QString &dataRoot);
};

// count memos of about 250 characters each, stored in the database of dataRoot as the program
// keeps it, all processed; and when longNote is set, one more memo of that text in the state
// longNoteStatus (still pending unless told). Returns the id of that memo (empty without one).
QString placeMemos(const QString &dataRoot, const QString &models, int count, const QString &longNote = {},
                   storage::ProcessingStatus longNoteStatus = storage::ProcessingStatus::pending);

// The processing state of the memo id in dataRoot's database, read beside the running program.
QString processingStatus(const QString &dataRoot, const QString &id);

// A screenshot memo of image stored in dataRoot's database as the program keeps it, its text
// not yet read and its processing pending. Returns its id.
QString placeScreenshot(const QString &dataRoot, const QString &models, const QImage &image);

// The first column of the rows sql selects in dataRoot's database, as texts, read beside the
// running program; none while it cannot be read (busy while the program writes: asked again).
std::optional<QStringList> readColumn(const QString &dataRoot, const QString &sql);

} // namespace quorlin::app
