// Quits timed on the running program as a desktop user meets them: a library of 1 000 processed
// memos, one pending memo of 121 million characters and four small pending ones, the user's own
// AI key (its address a closed local port). The program starts on the X display of DISPLAY and
// is asked to quit 3 s or 10 s later, by SIGTERM or by Ctrl+Q in its main window; each row times
// the request → the process's end, over a fresh copy of the library each run. Prints the median
// and the largest time of each row with the one-minute load average beside them.
//
// QUORLIN_BENCH_RUNS runs per row (5 by default); QUORLIN_BENCH_SPINNERS processes spinning
// beside the program (none by default), the load of a busy machine. Ctrl+Q needs a window
// manager to focus the window, and the key lives in a keyring, so run it as
//   source scripts/lib/testsession.sh
//   test_session xvfb-run -a -s "-screen 0 1600x1000x24" sh -c 'openbox & build/bench/bench_quit'

#include "benchload.h"
#include "platform/credentialstore.h"
#include "scaledesktop.h"
#include "storage/appdatabase.h"
#include "storage/databasequeue.h"
#include "storage/datalocations.h"
#include "storage/source.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include <csignal>

namespace {

using namespace quorlin;

// The library of the steps under dataRoot; false when it could not be made.
bool makeLibrary(const QString &dataRoot)
{
    const auto locations = storage::DataLocations::underBase(dataRoot, QDir(dataRoot).filePath(QStringLiteral("models")));
    if (!locations.ensureFolders().ok())
        return false;
    auto opening = storage::AppDatabase::openDatabaseRecovering(locations);
    if (!opening.database)
        return false;
    const QDateTime start(QDate(2024, 1, 1), QTime(9, 0), QTimeZone::utc());
    const QString processed = QStringLiteral("회의에서 다음 분기 일정과 예산안을 함께 검토했다. ").repeated(9);
    return opening.database->dbQueue()
        .write([&](storage::SqlConnection &db) {
            for (int i = 0; i < 1005; ++i) {
                storage::Source source;
                source.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
                source.type = storage::SourceType::note;
                source.title = QStringLiteral("메모 %1").arg(i);
                source.capturedAt = start.addSecs(qint64(i) * 60);
                source.createdAt = source.capturedAt;
                if (i < 1000) {
                    source.content = processed;
                    source.processingStatus = storage::ProcessingStatus::completed;
                } else {
                    source.content = i == 1000 ? QString(121'000'000, QChar(u'가')) : processed;
                    source.processingStatus = storage::ProcessingStatus::pending;
                }
                source.save(db);
            }
        })
        .ok();
}

enum class QuitBy { sigterm, ctrlQ };

// One start over a copy of library in work, quit quitBy after delayMsecs; the request → end in
// ms, none when the program could not be started, shown or quit.
std::optional<double> quitOnce(const QString &library, const QString &work, QuitBy quitBy, int delayMsecs)
{
    QDir(work).removeRecursively();
    if (!QDir().mkpath(QDir(work).filePath(QStringLiteral("data/support")))
        || !QDir().mkpath(QDir(work).filePath(QStringLiteral("runtime"))))
        return std::nullopt;
    QFile::setPermissions(QDir(work).filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString database = QStringLiteral("data/support/quorlin.db");
    if (!QFile::copy(QDir(library).filePath(database), QDir(work).filePath(database)))
        return std::nullopt;

    const QString closed = QStringLiteral("http://127.0.0.1:9");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QUORLIN_DATA_ROOT"), QDir(work).filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("QUORLIN_MODELS_DIR"), QDir(work).filePath(QStringLiteral("data/models")));
    environment.insert(QStringLiteral("QUORLIN_MODEL_MANIFEST_URL"), closed + QStringLiteral("/manifest.json"));
    environment.insert(QStringLiteral("QUORLIN_BACKEND_URL"), closed);
    environment.insert(QStringLiteral("QUORLIN_OPENAI_BASE_URL"), closed);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QDir(work).filePath(QStringLiteral("runtime")));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setStandardOutputFile(QDir(work).filePath(QStringLiteral("program.log")));
    program.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer sinceStart;
    sinceStart.start();
    program.start(QStringLiteral(QUORLIN_PROGRAM), {});
    if (!program.waitForStarted(60000))
        return std::nullopt;
    const auto pid = static_cast<pid_t>(program.processId());
    const auto giveUp = [&program]() -> std::optional<double> {
        program.kill();
        program.waitForFinished(60000);
        return std::nullopt;
    };
    if (quitBy == QuitBy::ctrlQ && bench::focusWindow(pid).isEmpty())
        return giveUp();
    if (const qint64 left = delayMsecs - sinceStart.elapsed(); left > 0)
        QThread::msleep(static_cast<unsigned long>(left));
    if (program.state() != QProcess::Running)
        return giveUp();
    QElapsedTimer sinceQuit;
    sinceQuit.start();
    if (quitBy == QuitBy::sigterm)
        ::kill(pid, SIGTERM);
    else
        bench::xdotool(QStringLiteral("key --clearmodifiers ctrl+q"));
    if (!program.waitForFinished(600000))
        return giveUp();
    const double ms = double(sinceQuit.nsecsElapsed()) / 1e6;
    if (program.exitStatus() != QProcess::NormalExit || program.exitCode() != 0)
        return std::nullopt;
    return ms;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const int runs = qEnvironmentVariableIsSet("QUORLIN_BENCH_RUNS")
                         ? std::max(1, qEnvironmentVariableIntValue("QUORLIN_BENCH_RUNS"))
                         : 5;
    const int spinners = qEnvironmentVariableIntValue("QUORLIN_BENCH_SPINNERS");
    if (qgetenv("DISPLAY").isEmpty()) {
        std::fprintf(stderr, "bench_quit needs an X display with a window manager (DISPLAY)\n");
        return 1;
    }
    if (!platform::saveCredential(QStringLiteral("sk-bench"), platform::credentials::openAIKeyAccount)) {
        std::fprintf(stderr, "bench_quit cannot store the AI key: run it in a keyring session\n");
        return 1;
    }
    QTemporaryDir root;
    const QString library = QDir(root.path()).filePath(QStringLiteral("library"));
    if (!root.isValid() || !makeLibrary(QDir(library).filePath(QStringLiteral("data")))) {
        std::fprintf(stderr, "bench_quit cannot make the library\n");
        return 1;
    }
    std::printf("load before: %s; %d runs per row, %d spinning processes beside\n",
                qPrintable(bench::loadAverageLine()), runs, spinners);
    std::printf("%-8s %7s %10s %10s %16s\n", "quit", "after", "median ms", "max ms", "load (min-max)");
    const bench::CompetingLoad load(spinners);
    for (const QuitBy quitBy : {QuitBy::sigterm, QuitBy::ctrlQ}) {
        for (const int delay : {3000, 10000}) {
            std::vector<double> times;
            double lowLoad = 1e9;
            double highLoad = 0;
            int failures = 0;
            for (int run = 0; run < runs; ++run) {
                const double loadNow = bench::loadAverage();
                lowLoad = std::min(lowLoad, loadNow);
                highLoad = std::max(highLoad, loadNow);
                const auto ms = quitOnce(library, QDir(root.path()).filePath(QStringLiteral("run")), quitBy, delay);
                if (ms)
                    times.push_back(*ms);
                else
                    ++failures;
            }
            std::sort(times.begin(), times.end());
            const char *name = quitBy == QuitBy::sigterm ? "SIGTERM" : "Ctrl+Q";
            if (times.empty()) {
                std::printf("%-8s %5d s %10s %10s %7.1f-%-7.1f (%d failed)\n", name, delay / 1000, "-", "-",
                            lowLoad, highLoad, failures);
                continue;
            }
            std::printf("%-8s %5d s %10.0f %10.0f %7.1f-%-7.1f%s\n", name, delay / 1000, times[times.size() / 2],
                        times.back(), lowLoad, highLoad, failures ? " (some failed)" : "");
            std::fflush(stdout);
        }
    }
    platform::deleteCredential(platform::credentials::openAIKeyAccount);
    std::printf("load after: %s\n", qPrintable(bench::loadAverageLine()));
    return 0;
}
