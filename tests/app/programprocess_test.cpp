#include "programprocess.h"

#include "platform/credentialstore.h"
#include "search/modelrunner.h"
#include "search/modelruntimeloader.h"
#include "support/fakemodelserver.h"
#include "../search/testmodels.h"

#include <QCryptographicHash>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFont>
#include <QLockFile>
#include <QPainter>
#include <QScopeGuard>

#include <algorithm>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace quorlin::app {
namespace {

// The SHA-256 of the file at path; empty when it cannot be read.
QByteArray fileHash(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return hash.result();
}

// Writes the file at path to the disk and drops its pages from the cache, so that the next
// read of it waits for the disk; false when that failed.
bool dropFromPageCache(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const int descriptor = file.handle();
    return ::fdatasync(descriptor) == 0 && ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED) == 0;
}

// It ends cleanly on SIGINT and SIGTERM: exit status 0 after saving the session.
TEST_F(ProgramProcessTest, TerminationSignalsQuitCleanlyAndSaveTheSession)
{
    for (const int signalNumber : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signalNumber);
        const QString dataRoot = path(QString::number(signalNumber));
        const std::unique_ptr<QProcess> program = start(dataRoot);
        QByteArray output;
        ASSERT_TRUE(endsOnSignal(*program, output, signalNumber)) << output.toStdString();
        EXPECT_TRUE(QFile::exists(QDir(dataRoot).filePath(QStringLiteral("support/session.json"))))
            << output.toStdString();
    }
}

// A quit never waits for work: SIGTERM, or Ctrl+Q in the main window, ends the program with
// status 0 within 2 s while the start-up work runs over a large library (its housekeeping, the
// palette's index, the lists' reads) and while a note of millions of characters is being
// prepared, and the note is left pending for the next start; beside a memo of 15 million
// characters whose processing failed, which stays as it was; and beside a pending memo of 20
// million characters, which the next start finds pending or failed as too long, never half
// processed. Before, the signal waited for painting behind the work on Qt's pool, and the windows
// and the engines waited for every read and build to end; the lists' and the palette's reads
// loaded that memo's whole body, which no interruption cuts short; and the queue decoded whole
// pending rows inside the database queue, where the quit waited for them.
TEST_F(ProgramProcessTest, QuitsWithinTwoSecondsWhateverWorkRuns)
{
    // The user's own key, so the queue takes the note; the AI address is a closed port.
    ASSERT_TRUE(platform::saveCredential(QStringLiteral("sk-test"), platform::credentials::openAIKeyAccount));
    const auto forgetKey = qScopeGuard([] { platform::deleteCredential(platform::credentials::openAIKeyAccount); });
    const QString models = path(QStringLiteral("models"));
    constexpr storage::ProcessingStatus pending = storage::ProcessingStatus::pending;
    constexpr storage::ProcessingStatus failed = storage::ProcessingStatus::failed;
    const struct {
        const char *name;
        int memos;
        qsizetype noteCharacters; // 0: no long note
        storage::ProcessingStatus noteStatus;
        const char *signalAfter; // the log line after which the quit is asked; none: once the
                                 // pending note is being prepared. Ctrl+Q waits for the window.
        bool mayFailAsTooLong;   // the note may be failed by the quit's time instead
    } cases[] = {
        {"as the window is made, over 40 000 memos", 40000, 0, pending, "Coordinator initialized", false},
        {"during the housekeeping over 40 000 memos", 40000, 0, pending, bootstrapped, false},
        {"while a note of 3 million characters is prepared", 10, 3'000'000, pending, nullptr, false},
        {"as the window is made beside a failed memo of 15 million characters", 2000, 15'000'000, failed,
         "Coordinator initialized", false},
        {"as the start-up ends beside a pending memo of 20 million characters", 1000, 20'000'000, pending,
         "Start-up finished", true},
    };
    for (const QuitBy quitBy : {QuitBy::sigterm, QuitBy::ctrlQ}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(quitName(quitBy)) + ", " + c.name);
            const QString dataRoot =
                path(QString::fromLatin1(quitName(quitBy)) + QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-')));
            const QString noteId = placeMemos(dataRoot, models, c.memos,
                                              c.noteCharacters ? QString(c.noteCharacters, QChar(u'가')) : QString(),
                                              c.noteStatus);
            const std::unique_ptr<QProcess> program = start(dataRoot, {}, displayFor(quitBy));
            QByteArray output;
            if (c.signalAfter) {
                ASSERT_TRUE(waitForOutput(*program, output, c.signalAfter)) << output.toStdString();
            } else {
                // Read beside the program only once it has opened the file: its opening needs the
                // file to itself.
                ASSERT_TRUE(waitForOutput(*program, output, "Start-up finished")) << output.toStdString();
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] {
                        output += program->readAll();
                        return processingStatus(dataRoot, noteId) == QLatin1String("processing");
                    },
                    patienceMsecs))
                    << output.toStdString();
            }
            if (quitBy == QuitBy::ctrlQ) {
                ASSERT_TRUE(focusMainWindow(*program, output)) << output.toStdString();
            }
            ASSERT_EQ(program->state(), QProcess::Running) << output.toStdString();
            QElapsedTimer sinceQuit;
            sinceQuit.start();
            quit(*program, quitBy);
            ASSERT_TRUE(waitForEnd(*program, output)) << output.toStdString();
            EXPECT_LE(sinceQuit.elapsed(), quitBoundMsecs) << output.toStdString();
            EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(program->exitCode(), 0) << output.toStdString();
            if (!noteId.isEmpty()) {
                const QString status = processingStatus(dataRoot, noteId);
                if (c.mayFailAsTooLong && status == storage::processingStatusName(failed))
                    continue;
                EXPECT_EQ(status, storage::processingStatusName(c.noteStatus)) << output.toStdString();
            }
        }
    }
}

// A screenshot's text being read at the quit, with every core the program may use kept busy: the
// program ends without waiting for the reading (within 2 s by hand), and the memo keeps no text
// of it, waiting for the next start to read it. Before, the reading ran on four threads whatever
// the machine, looked at the stop only between words, one word took tens of seconds on busy
// cores, and the quit waited for it.
TEST_F(ProgramProcessTest, AQuitDuringAScreenshotsTextRecognitionDoesNotWaitForIt)
{
    // The user's own key, so the queue takes the memo; the AI address is a closed port.
    ASSERT_TRUE(platform::saveCredential(QStringLiteral("sk-test"), platform::credentials::openAIKeyAccount));
    const auto forgetKey = qScopeGuard([] { platform::deleteCredential(platform::credentials::openAIKeyAccount); });
    // A wide screen of long lines: a reading of minutes.
    QImage screen(4200, 3000, QImage::Format_RGB32);
    screen.fill(Qt::white);
    {
        QPainter painter(&screen);
        painter.setPen(Qt::black);
        painter.setFont(QFont(QStringLiteral("Noto Sans CJK KR"), 22));
        for (int line = 0; line < 70; ++line)
            painter.drawText(20, 40 + line * 42,
                             QStringLiteral("회의 일정 변경 %1 Meeting moved to Friday, budget review of the quarter "
                                            "and the plans for the next one, with the team and the people who "
                                            "wrote the numbers down last week")
                                 .arg(line));
    }
    // As a user's environment: the test session's OpenMP limit (1) would hide the engine's own
    // four threads from the program.
    const QByteArray sessionLimit = qgetenv("OMP_THREAD_LIMIT");
    qunsetenv("OMP_THREAD_LIMIT");
    const auto restoreLimit = qScopeGuard([&sessionLimit] {
        if (!sessionLimit.isEmpty())
            qputenv("OMP_THREAD_LIMIT", sessionLimit);
    });
    m_programCores = someAllowedCores(2);
    for (const QuitBy quitBy : {QuitBy::sigterm, QuitBy::ctrlQ}) {
        SCOPED_TRACE(quitName(quitBy));
        const QString dataRoot = path(QStringLiteral("reading-") + QString::fromLatin1(quitName(quitBy)));
        const QString id = placeScreenshot(dataRoot, path(QStringLiteral("models")), screen);
        ASSERT_FALSE(id.isEmpty());
        const std::unique_ptr<QProcess> program = start(dataRoot, {}, displayFor(quitBy));
        QByteArray output;
        if (quitBy == QuitBy::ctrlQ) {
            ASSERT_TRUE(focusMainWindow(*program, output)) << output.toStdString();
        }
        // The queue's thread starts the reading's threads, which take its name.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                output += program->readAll();
                return threadNames(*program).count(QStringLiteral("ProcessingQueue")) > 1
                       || program->state() == QProcess::NotRunning;
            },
            patienceMsecs))
            << output.toStdString();
        ASSERT_EQ(program->state(), QProcess::Running) << output.toStdString();
        {
            const BusyCores busy(m_programCores);
            QElapsedTimer sinceQuit;
            sinceQuit.start();
            quit(*program, quitBy);
            ASSERT_TRUE(waitForEnd(*program, output)) << output.toStdString();
            EXPECT_LE(sinceQuit.elapsed(), unwaitedWorkQuitMsecs) << output.toStdString();
        }
        EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program->exitCode(), 0) << output.toStdString();
        const std::optional<QStringList> read =
            readColumn(dataRoot, QStringLiteral("SELECT coalesce(ocr_text, '') FROM source WHERE id = '%1'").arg(id));
        EXPECT_EQ(read, QStringList{QString()}) << output.toStdString();
        const QString status = processingStatus(dataRoot, id);
        EXPECT_TRUE(status == storage::processingStatusName(storage::ProcessingStatus::pending)
                    || status == storage::processingStatusName(storage::ProcessingStatus::processing))
            << status.toStdString() << "\n" << output.toStdString();
    }
}

// Preparing the model package cannot be stopped part-way, and on a busy machine it took a minute
// and more, all of which a quit waited for: the model task, the queue, the search and the wiki
// each waited on the load. Now the quit leaves the preparation to itself and ends within the
// bound; the prepared copy it was to write is whole or absent, never cut short. A package of the
// production model's size holds records of hundreds of megabytes, each read by LibTorch in one
// fread that holds its stream's lock throughout: the exit once flushed every stream and so waited
// for that read too.
TEST_F(ProgramProcessTest, QuitsWithinTwoSecondsWhileTheModelIsPrepared)
{
    const struct {
        const char *name;
        qint64 unusedWeightBytes;
    } packages[] = {
        {"a package slow to prepare", 0},
        {"the same with a record of 300 MB", qint64(300) << 20},
    };
    for (const QuitBy quitBy : {QuitBy::sigterm, QuitBy::ctrlQ}) {
        for (const auto &package : packages) {
            SCOPED_TRACE(std::string(quitName(quitBy)) + ", " + package.name);
            quitsWhileTheModelIsPrepared(quitBy, package.unusedWeightBytes);
        }
    }
}

} // namespace

void ProgramProcessTest::quitsWhileTheModelIsPrepared(QuitBy quitBy, qint64 unusedWeightBytes)
{
    const QDir root(path(QStringLiteral("preparing-%1-%2").arg(QString::fromLatin1(quitName(quitBy))).arg(unusedWeightBytes)));
    // Hundreds of megabytes each: gone with the row.
    const auto removeRoot = qScopeGuard([&root] { QDir(root).removeRecursively(); });
    const QString models = root.filePath(QStringLiteral("data/models"));
    ASSERT_TRUE(QDir().mkpath(models));
    const QString package = QDir(models).filePath(QStringLiteral("bge-m3-seq512-fp16.pt"));
    search::test::TestModelOptions slow;
    slow.identityLayers = 12000;
    slow.unusedWeightBytes = unusedWeightBytes;
    search::test::writeTestModel(package, slow);
    const QByteArray written = fileHash(package);
    ASSERT_FALSE(written.isEmpty());
    // Out of the page cache, as after a restart: the program's read goes to the disk.
    ASSERT_TRUE(dropFromPageCache(package));
    search::test::writeTokenizerFiles(models);
    {
        QFile version(QDir(models).filePath(QStringLiteral(".model-version")));
        ASSERT_TRUE(version.open(QIODevice::WriteOnly));
        version.write("m1");
    }
    // The manifest names the installed version, so the program goes straight to the model.
    quorlin::test::FakeModelServer server;
    ASSERT_TRUE(server.start());
    server.setManifest(QStringLiteral(R"({"version": "m1", "url": "%1", "sha256": "%2", "bytes": 1})")
                           .arg(server.url(QStringLiteral("/m1.zip")).toString(), QString(64, QLatin1Char('0')))
                           .toUtf8());

    QProcess program;
    program.setProcessEnvironment(programEnvironment(root.filePath(QStringLiteral("data")), m_closed.baseUrl(),
                                                     server.url(QStringLiteral("/manifest.json")).toString(),
                                                     displayFor(quitBy)));
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(QUORLIN_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted(patienceMsecs));
    QByteArray output;
    if (quitBy == QuitBy::ctrlQ) {
        ASSERT_TRUE(focusMainWindow(program, output)) << output.toStdString();
    }
    ASSERT_TRUE(waitForOutput(program, output, "Preparing the model package")) << output.toStdString();
    ASSERT_EQ(program.state(), QProcess::Running) << output.toStdString();
    QElapsedTimer sinceQuit;
    sinceQuit.start();
    quit(program, quitBy);
    ASSERT_TRUE(waitForEnd(program, output)) << output.toStdString();
    EXPECT_LE(sinceQuit.elapsed(), quitBoundMsecs) << output.toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << output.toStdString();
    // Had the preparation ended before the signal, the quit would not show what it is meant to.
    EXPECT_FALSE(output.contains("Embedding model (bge-m3) loaded")) << output.toStdString();

    const QString copy = QDir(models).filePath(QStringLiteral("bge-m3-seq512-fp16.compiled.pt"));
    if (QFileInfo::exists(copy)) {
        const auto read = search::ModelRunner::loadPreparedCopy(copy, package);
        EXPECT_TRUE(read.ok()) << read.error().message.toStdString();
    }
    EXPECT_EQ(fileHash(package), written);
}

namespace {

// A start on a disk with no room left, on a real tmpfs filled to its end in a mount namespace of
// the program's own (skipped where no user namespace can be made). With no block left, the
// library is held alone; with no file left to make either, not even the write-ahead log's, it
// is read as the file stands: before, that start ended at the data folders' check, with a line
// in the log and nothing on screen. Either way the program starts in full, tells that saving
// waits for space, and ends cleanly.
TEST_F(ProgramProcessTest, StartsOnAFullDiskAndReadsTheLibrary)
{
    if (QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("--user"), QStringLiteral("--map-root-user"),
                                                      QStringLiteral("--mount"), QStringLiteral("true")})
        != 0)
        GTEST_SKIP() << "no user and mount namespace can be made here";
    const QString library = path(QStringLiteral("library"));
    placeMemos(library, path(QStringLiteral("models")), 20);
    ASSERT_FALSE(QFileInfo::exists(library + QStringLiteral("/support/quorlin.db-wal")));
    const struct {
        const char *name;
        bool noFileLeft;
        const char *opening; // how the library was opened
    } cases[] = {
        {"no block left", false, "opening it for this program alone"},
        {"no block and no file left", true, "reading the file as it stands"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString mount = path(QStringLiteral("full-") + QString::fromLatin1(c.name).replace(u' ', u'-'));
        ASSERT_TRUE(QDir().mkpath(mount));
        // In the namespace: a small tmpfs with a copy of the library, filled with empty files
        // until no inode is left (when asked), then with one file until no block is; then the
        // program, in the shell's place.
        const QString script =
            QStringLiteral(R"(mount -t tmpfs -o size=8m,nr_inodes=2000 none "$0" && cp -a "$1"/. "$0" || exit 97
%1cat /dev/zero 2>/dev/null > "$0/filling"
exec "$2")")
                .arg(c.noFileLeft ? QStringLiteral(R"(i=0; while true 2>/dev/null > "$0/empty-$i"; do i=$((i+1)); done; )")
                                  : QString());
        QProcess program;
        program.setProcessEnvironment(environmentFor(mount));
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral("unshare"), {QStringLiteral("--user"), QStringLiteral("--map-root-user"),
                                                  QStringLiteral("--mount"), QStringLiteral("sh"), QStringLiteral("-c"),
                                                  script, mount, library, QStringLiteral(QUORLIN_PROGRAM)});
        ASSERT_TRUE(program.waitForStarted(patienceMsecs));
        QByteArray output;
        ASSERT_TRUE(endsOnSignal(program, output, SIGTERM)) << output.toStdString();
        EXPECT_TRUE(output.contains(c.opening)) << output.toStdString();
        EXPECT_TRUE(output.contains("The disk has no room: the library is read, saves wait for space"))
            << output.toStdString();
    }
}

// Qt's own dialogs and menus speak Korean from the start: the program installs Qt's catalogue.
TEST_F(ProgramProcessTest, StartsWithQtsOwnTextsInKorean)
{
    const std::unique_ptr<QProcess> program = start(path(QStringLiteral("catalogue")));
    QByteArray output;
    ASSERT_TRUE(waitForOutput(*program, output, bootstrapped)) << output.toStdString();
    EXPECT_TRUE(output.contains("Qt's own texts in Korean from ")) << output.toStdString();
    EXPECT_TRUE(endsCleanly(*program, output)) << output.toStdString();
}

// The session of a user at work: the main window with a chat and a wiki tab, and torn-off
// windows, one of them holding a memo draft.
QByteArray sessionWithTornWindows()
{
    QByteArray windows = R"({"id": "00000000-0000-0000-0000-00000000C0DE", "frame": [[0, 0], [1400, 900]],
      "layout": {"leaf": {"_0": {"raw": "AAAAAAAA-AAAA-4AAA-8AAA-AAAAAAAAAAA1"}}},
      "panes": [{"id": "AAAAAAAA-AAAA-4AAA-8AAA-AAAAAAAAAAA1", "activeTab": "CCCCCCCC-CCCC-4CCC-8CCC-CCCCCCCCCCC1",
        "tabs": [{"id": "CCCCCCCC-CCCC-4CCC-8CCC-CCCCCCCCCCC1", "route": {"home": {}}, "backStack": [], "title": "새 대화"},
                 {"id": "CCCCCCCC-CCCC-4CCC-8CCC-CCCCCCCCCCC2", "route": {"wiki": {}}, "backStack": [], "title": "전체 위키"}]}],
      "activePane": "AAAAAAAA-AAAA-4AAA-8AAA-AAAAAAAAAAA1"})";
    // Qt closes the windows of a quit in an order of its own; with several torn-off windows the
    // main window seldom comes last.
    for (int i = 1; i <= 3; ++i) {
        const QByteArray route = i == 1 ? R"({"compose": {"_0": "FFFFFFFF-FFFF-4FFF-8FFF-FFFFFFFFFFF1"}})"
                                        : R"({"memories": {"_0": "all"}})";
        windows += QStringLiteral(R"(, {"id": "22222222-2222-4222-8222-00000000000%1", "frame": [[%2, 100], [800, 600]],
          "layout": {"leaf": {"_0": {"raw": "BBBBBBBB-BBBB-4BBB-8BBB-00000000000%1"}}},
          "panes": [{"id": "BBBBBBBB-BBBB-4BBB-8BBB-00000000000%1", "activeTab": "EEEEEEEE-EEEE-4EEE-8EEE-00000000000%1",
            "tabs": [{"id": "EEEEEEEE-EEEE-4EEE-8EEE-00000000000%1", "route": %3, "backStack": [], "title": "창"}]}],
          "activePane": "BBBBBBBB-BBBB-4BBB-8BBB-00000000000%1"})")
                       .arg(i)
                       .arg(100 * i)
                       .arg(QString::fromUtf8(route))
                       .toUtf8();
    }
    return R"({"version": 1, "windows": [)" + windows + R"(], "drafts": {
      "FFFFFFFF-FFFF-4FFF-8FFF-FFFFFFFFFFF1": {"text": "회의 메모 초안", "attachments": [], "quoteCleared": false}}})";
}

// With torn-off windows open, the main window (which only hides when closed) used to call off
// the quit whenever Qt asked it before a torn-off window, and the program ran on after the
// signal. Every window stays in the saved session, to be opened again.
TEST_F(ProgramProcessTest, TerminationSignalsEndAProgramWithTornOffWindows)
{
    for (const int signalNumber : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signalNumber);
        const QString dataRoot = path(QStringLiteral("torn-%1").arg(signalNumber));
        const QString sessionFile = QDir(dataRoot).filePath(QStringLiteral("support/session.json"));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(sessionFile).path()));
        {
            QFile session(sessionFile);
            ASSERT_TRUE(session.open(QIODevice::WriteOnly));
            ASSERT_GT(session.write(sessionWithTornWindows()), 0);
        }
        const std::unique_ptr<QProcess> program = start(dataRoot);
        QByteArray output;
        ASSERT_TRUE(endsOnSignal(*program, output, signalNumber)) << output.toStdString();
        QFile saved(sessionFile);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const QByteArray text = saved.readAll();
        for (const char *window : {"00000000-0000-0000-0000-00000000C0DE", "22222222-2222-4222-8222-000000000001",
                                   "22222222-2222-4222-8222-000000000002", "22222222-2222-4222-8222-000000000003"})
            EXPECT_TRUE(text.contains(window)) << window << "\n" << text.toStdString();
        EXPECT_TRUE(text.contains("회의 메모 초안")) << text.toStdString();
    }
}

// A second start used to run a second program over the same data, recovering and processing
// what the first was working on. Now every later start hands its request to the running
// instance and ends before it opens or creates anything; one killed without cleaning up leaves a
// lock and a socket that do not block the next start.
TEST_F(ProgramProcessTest, ALaterStartHandsOverToTheRunningInstanceAndEnds)
{
    const QString dataRoot = path(QStringLiteral("first"));
    const std::unique_ptr<QProcess> first = start(dataRoot);
    QByteArray firstOutput;
    ASSERT_TRUE(waitForOutput(*first, firstOutput, bootstrapped)) << firstOutput.toStdString();

    const struct {
        const char *name;
        QStringList arguments;
        int status;
        const char *handedOver;  // the later start's line
        const char *instanceLog; // what the running instance made of it
    } cases[] = {
        {"no argument", {}, 0, "asked it to show itself",
         "Another start asked to show Quorlin: showing the main window"},
        {"a sign-in link", {QStringLiteral("quorlin://auth/callback?error=denied")}, 0,
         "handed the link over", "URL 수신: quorlin://auth"},
        {"a link that does not parse", {QStringLiteral("quorlin://auth/callback?code=%zz bad")}, 1,
         "refused the request", "Link relay refused a message that is not a quorlin link"},
    };
    // A data root of its own: whatever a later start opened or created would show there.
    const QString laterRoot = path(QStringLiteral("later"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QProcess> later = start(laterRoot, c.arguments);
        QByteArray laterOutput;
        ASSERT_TRUE(waitForEnd(*later, laterOutput)) << laterOutput.toStdString();
        EXPECT_EQ(later->exitCode(), c.status) << laterOutput.toStdString();
        EXPECT_TRUE(laterOutput.contains(c.handedOver)) << laterOutput.toStdString();
        EXPECT_FALSE(QFileInfo::exists(laterRoot)) << laterOutput.toStdString();
        EXPECT_TRUE(waitForOutput(*first, firstOutput, c.instanceLog)) << firstOutput.toStdString();
    }
    ASSERT_EQ(first->state(), QProcess::Running) << firstOutput.toStdString();

    first->kill();
    ASSERT_TRUE(first->waitForFinished(patienceMsecs));
    const std::unique_ptr<QProcess> next = start(dataRoot);
    QByteArray nextOutput;
    ASSERT_TRUE(waitForOutput(*next, nextOutput, bootstrapped)) << nextOutput.toStdString();
    EXPECT_FALSE(nextOutput.contains("already running")) << nextOutput.toStdString();
    ::kill(static_cast<pid_t>(next->processId()), SIGTERM);
    ASSERT_TRUE(waitForEnd(*next, nextOutput)) << nextOutput.toStdString();
    EXPECT_EQ(next->exitCode(), 0) << nextOutput.toStdString();
}

// A start made while the earlier program is still ending (past its relay's close, the
// single-instance lock still held) waits for it, shows its Korean notice once that takes a
// while (put away by its button, the wait goes on), opens nothing meanwhile, and starts in full
// once the earlier one has ended. Before, it
// gave up after ten seconds with only a log line, and the user saw nothing at all.
TEST_F(ProgramProcessTest, AStartDuringAnEarlierQuitWaitsTellsAndThenOpens)
{
    // The earlier program at the end of its quit, held there by the test: its lock is held and
    // nobody listens on its socket.
    auto ending = std::make_unique<QLockFile>(path(QStringLiteral("runtime/quorlin-links.lock")));
    ending->setStaleLockTime(0);
    ASSERT_TRUE(ending->tryLock(0));
    const QString dataRoot = path(QStringLiteral("later"));
    const std::unique_ptr<QProcess> later = start(dataRoot, {}, display());
    QByteArray output;
    ASSERT_TRUE(waitForOutput(*later, output, "Quorlin is still ending: waiting for it before starting"))
        << output.toStdString();
    // Its only window is the notice: nothing else is opened before the earlier program has ended.
    const QStringList search{QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                             QString::number(later->processId()), QStringLiteral("--name"), QStringLiteral("^Quorlin$")};
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            output += later->readAll();
            return !windowSizes(display(), search).isEmpty() || later->state() == QProcess::NotRunning;
        },
        patienceMsecs))
        << output.toStdString();
    const QList<WindowSize> notice = windowSizes(display(), search);
    ASSERT_EQ(notice.size(), 1) << output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dataRoot)) << output.toStdString();
    // Its button only puts the notice away: the start goes on waiting.
    ASSERT_TRUE(xdotool(display(), {QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                                    QString::fromLatin1(notice.first().id)}));
    ASSERT_TRUE(xdotool(display(), {QStringLiteral("key"), QStringLiteral("Return")}));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            output += later->readAll();
            return windowSizes(display(), search).isEmpty() || later->state() == QProcess::NotRunning;
        },
        patienceMsecs))
        << output.toStdString();
    ASSERT_EQ(later->state(), QProcess::Running) << output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dataRoot)) << output.toStdString();

    ending.reset();
    ASSERT_TRUE(waitForOutput(*later, output, bootstrapped)) << output.toStdString();
    EXPECT_TRUE(output.contains("The earlier Quorlin has ended: starting")) << output.toStdString();
    EXPECT_TRUE(endsCleanly(*later, output)) << output.toStdString();
}

// What a quit left of a drop it stopped (an earlier process's drop folder in the staging
// folder, with its copy of a large file) is gone once the next start's housekeeping has run; a
// fresh pasted file there stays for the day it is kept.
TEST_F(ProgramProcessTest, TheNextStartRemovesTheCopiesOfADropAQuitStopped)
{
    const QString dataRoot = path(QStringLiteral("dropped"));
    const QDir staging(QDir(dataRoot).filePath(QStringLiteral("support/dropped")));
    // The test's own process id stands for the earlier program's.
    const QString leftover = staging.filePath(QStringLiteral(".drop-%1-1a2b3c4d").arg(QCoreApplication::applicationPid()));
    ASSERT_TRUE(QDir().mkpath(leftover + QStringLiteral("/inbox")));
    QFile copy(leftover + QStringLiteral("/inbox/big.pdf"));
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    ASSERT_TRUE(copy.resize(64 << 20));
    copy.close();
    QFile pasted(staging.filePath(QStringLiteral("캡처 2026-01-01 10.00.00.png")));
    ASSERT_TRUE(pasted.open(QIODevice::WriteOnly));
    ASSERT_EQ(pasted.write("png"), 3);
    pasted.close();

    const std::unique_ptr<QProcess> program = start(dataRoot);
    QByteArray output;
    ASSERT_TRUE(endsOnSignal(*program, output, SIGTERM)) << output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(leftover)) << output.toStdString();
    EXPECT_TRUE(QFileInfo::exists(pasted.fileName())) << output.toStdString();
}

// The fatal starts end with status 1 where no alert can be seen, instead of waiting for a
// button no one can press; an unwritable data root is refused up front with one message.
TEST_F(ProgramProcessTest, FatalStartsEndWithStatusOneWithoutAScreen)
{
    // A support folder whose database file is a folder: the database cannot be opened.
    const QString unopenable = path(QStringLiteral("unopenable"));
    ASSERT_TRUE(QDir().mkpath(QDir(unopenable).filePath(QStringLiteral("support/quorlin.db"))));
    const struct {
        const char *name;
        QString dataRoot;
        const char *line;
    } cases[] = {
        {"data root in a folder where nothing can be made", QStringLiteral("/proc/quorlin-test"),
         "Cannot use the data folders, quitting: The data root /proc/quorlin-test/data cannot be "
         "written"},
        {"database that cannot be opened", unopenable, "Cannot open the database, quitting"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QProcess> program = start(c.dataRoot);
        QByteArray output;
        ASSERT_TRUE(waitForEnd(*program, output)) << output.toStdString();
        EXPECT_EQ(program->exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(program->exitCode(), 1) << output.toStdString();
        EXPECT_TRUE(output.contains(c.line)) << output.toStdString();
    }
}

// Without a model the program never opens the model runtime: LibTorch and oneDNN stay out of it.
TEST_F(ProgramProcessTest, StartsWithoutMappingTheModelRuntime)
{
    const std::unique_ptr<QProcess> program = start(path(QStringLiteral("data")));
    QByteArray output;
    ASSERT_TRUE(waitForOutput(*program, output, bootstrapped)) << output.toStdString();

    QFile maps(QStringLiteral("/proc/%1/maps").arg(program->processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    for (const char *library : {"libquorlin_model_runtime", "libtorch", "libc10", "libdnnl"})
        EXPECT_FALSE(mapped.contains(library)) << library;
    EXPECT_TRUE(endsCleanly(*program, output)) << output.toStdString();
}

// A model runtime module that cannot be used, planted where an installed program looks for it,
// fails the search model with one log line naming the file; the program keeps running, and the
// model package stays.
TEST_F(ProgramProcessTest, UnusableModelRuntimeFailsOnlyTheModel)
{
    struct Case {
        const char *name;
        QByteArray module; // null: no file at all
    };
    QFile stale(QStringLiteral(QUORLIN_STALE_MODEL_RUNTIME));
    ASSERT_TRUE(stale.open(QIODevice::ReadOnly));
    const Case cases[] = {{"garbage", QByteArray(4096, 'x')}, {"another build", stale.readAll()}, {"missing", {}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        const QDir dir(root.path());
        // An installed layout: the program in bin, the module where it looks for it.
        ASSERT_TRUE(dir.mkpath(QStringLiteral("bin")));
        const QString copy = dir.filePath(QStringLiteral("bin/quorlin"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUORLIN_PROGRAM), copy));
        const QString module = search::modelRuntimePath(dir.filePath(QStringLiteral("bin")));
        if (!c.module.isNull()) {
            ASSERT_TRUE(dir.mkpath(QFileInfo(module).path()));
            QFile planted(module);
            ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
            ASSERT_EQ(planted.write(c.module), c.module.size());
        }
        // Models of the manifest's version are in place, so the program goes straight to loading.
        const QString package = dir.filePath(QStringLiteral("data/models/bge-m3-seq512-fp16.pt"));
        ASSERT_TRUE(dir.mkpath(QStringLiteral("data/models")));
        for (const auto &[path, bytes] : {std::pair<QString, QByteArray>{package, "a model package"},
                                          {dir.filePath(QStringLiteral("data/models/.model-version")), "m1"}}) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        quorlin::test::FakeModelServer server;
        ASSERT_TRUE(server.start());
        server.setManifest(QStringLiteral(R"({"version": "m1", "url": "%1", "sha256": "%2", "bytes": 1})")
                               .arg(server.url(QStringLiteral("/m1.zip")).toString(), QString(64, QLatin1Char('0')))
                               .toUtf8());
        quorlin::test::ClosedPort closed;
        ASSERT_TRUE(closed.reserve(0));

        QProcess program;
        program.setProcessEnvironment(programEnvironment(dir.filePath(QStringLiteral("data")), closed.baseUrl(),
                                                         server.url(QStringLiteral("/manifest.json")).toString()));
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(copy, {});
        ASSERT_TRUE(program.waitForStarted(30000));
        QByteArray output;
        ASSERT_TRUE(waitForOutput(program, output, "Embedding model unavailable")) << output.toStdString();
        ASSERT_EQ(program.state(), QProcess::Running) << output.toStdString();
        EXPECT_TRUE(endsCleanly(program, output)) << output.toStdString();

        // Counted over the program's whole run, so a second line written late is counted too.
        const QList<QByteArray> lines = output.split('\n');
        const auto naming = std::count_if(lines.begin(), lines.end(), [&](const QByteArray &line) {
            return line.startsWith("[ModelRunner] ") && line.contains(QFile::encodeName(module));
        });
        EXPECT_EQ(naming, 1) << output.toStdString();
        EXPECT_TRUE(QFile::exists(package));
    }
}

} // namespace
} // namespace quorlin::app
