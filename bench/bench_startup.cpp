// Start-up of the program, from exec to the stages it marks under QUORLIN_STARTUP_PROBE
// (src/platform/startupprobe.h): its QApplication constructed, and the launch finished
// (AppDelegate::finishLaunching returned).
//
// Startup/<program>/<data>: one start per iteration, headless, every remote address at a closed
// local port; the time is exec → QApplication, the counter launch_ms exec → launch finished.
// The program is ended with SIGTERM once it has marked the launch; ending it is not timed.
// Programs: "current", this build's quorlin, and "baseline" when QUORLIN_BASELINE_PROGRAM names
// another build's program that marks the same stages. Data: "empty", a fresh data root, and
// "10k", a data root whose database holds 10 000 processed sources, one per program.
//
// After the runs it prints the medians of both programs side by side with their ratio, and the
// machine's load before and after.

#include "benchload.h"
#include "storage/appdatabase.h"
#include "storage/databasequeue.h"
#include "storage/datalocations.h"
#include "storage/source.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using namespace quorlin;

std::int64_t monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Stores count processed text sources in the database of the data root at base.
bool addSources(const QString &base, int count)
{
    const auto locations = storage::DataLocations::underBase(base, QDir(base).filePath(QStringLiteral("models")));
    if (!locations.ensureFolders().ok())
        return false;
    auto opening = storage::AppDatabase::openDatabaseRecovering(locations);
    if (!opening.database)
        return false;
    const QDateTime start(QDate(2025, 1, 1), QTime(9, 0), QTimeZone::utc());
    const auto written = opening.database->dbQueue().write([&](storage::SqlConnection &db) {
        for (int i = 0; i < count; ++i) {
            storage::Source source;
            source.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
            source.type = storage::SourceType::selectedText;
            source.title = QStringLiteral("회의록 %1").arg(i);
            source.content = QStringLiteral("오늘 회의에서 프로젝트 일정과 예산안을 검토했다. 항목 %1.").arg(i);
            source.capturedAt = start.addSecs(i * 60);
            source.createdAt = source.capturedAt;
            source.processingStatus = storage::ProcessingStatus::completed;
            source.save(db);
        }
    });
    return written.ok();
}

struct Program {
    std::string path;
    std::map<std::string, std::unique_ptr<QTemporaryDir>> roots; // by data name
};

std::map<std::string, Program> programs; // by "current" / "baseline"

struct Samples {
    std::vector<double> applicationMs;
    std::vector<double> launchMs;
};
std::map<std::string, Samples> samples; // by benchmark name

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Start {
    double applicationMs = 0;
    double launchMs = 0;
};

// Reads the probe file's stages; nullopt until both are there.
std::optional<std::pair<std::int64_t, std::int64_t>> stages(const QString &probe)
{
    QFile file(probe);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::optional<std::int64_t> application, launched;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() != 2)
            continue;
        if (parts[0] == "application")
            application = parts[1].toLongLong();
        else if (parts[0] == "launched")
            launched = parts[1].toLongLong();
    }
    if (!application || !launched)
        return std::nullopt;
    return std::make_pair(*application, *launched);
}

// Starts the program once over the data root at base and ends it once it has marked the launch.
std::optional<Start> startOnce(const std::string &program, const QString &base, std::string *error)
{
    const QString probe = QDir(base).filePath(QStringLiteral("startup-probe.txt"));
    QFile::remove(probe);
    const QString closed = QStringLiteral("http://127.0.0.1:9");
    const QStringList settings = {
        QStringLiteral("QT_QPA_PLATFORM=offscreen"),
        QStringLiteral("QUORLIN_DATA_ROOT=") + base,
        QStringLiteral("QUORLIN_MODELS_DIR=") + QDir(base).filePath(QStringLiteral("models")),
        QStringLiteral("QUORLIN_MODEL_MANIFEST_URL=") + closed + QStringLiteral("/manifest.json"),
        QStringLiteral("QUORLIN_BACKEND_URL=") + closed,
        QStringLiteral("QUORLIN_OPENAI_BASE_URL=") + closed,
        QStringLiteral("XDG_RUNTIME_DIR=") + QDir(base).filePath(QStringLiteral("runtime")),
        QStringLiteral("XDG_CONFIG_HOME=") + QDir(base).filePath(QStringLiteral("config")),
        QStringLiteral("QUORLIN_STARTUP_PROBE=") + probe,
    };
    std::vector<std::string> environment;
    for (char **entry = environ; *entry; ++entry) {
        const QString variable = QString::fromLocal8Bit(*entry);
        const QString name = variable.section(QLatin1Char('='), 0, 0) + QLatin1Char('=');
        if (std::none_of(settings.begin(), settings.end(), [&](const QString &s) { return s.startsWith(name); }))
            environment.push_back(*entry);
    }
    for (const QString &setting : settings)
        environment.push_back(setting.toStdString());
    std::vector<char *> envp;
    for (std::string &entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string name = program;
    char *argv[] = {name.data(), nullptr};

    // The program's log lines would bury the benchmark's report.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    const std::int64_t started = monotonicNanoseconds();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &quiet, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) {
        *error = "cannot start " + program;
        return std::nullopt;
    }
    std::optional<std::pair<std::int64_t, std::int64_t>> marked;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    bool ended = false;
    while (!(marked = stages(probe)) && std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    if (!ended) {
        ::kill(pid, SIGTERM);
        waitpid(pid, &status, 0);
    }
    if (!marked) {
        *error = program + " ended or timed out before it marked its launch";
        return std::nullopt;
    }
    return Start{(marked->first - started) / 1e6, (marked->second - started) / 1e6};
}

void Startup(benchmark::State &state, const std::string &program, const std::string &data)
{
    Program &p = programs.at(program);
    const QString base = p.roots.at(data)->path();
    Samples &collected = samples[program + "/" + data];
    for (auto _ : state) {
        std::string error;
        const auto start = startOnce(p.path, base, &error);
        if (!start) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(start->applicationMs / 1000.0);
        collected.applicationMs.push_back(start->applicationMs);
        collected.launchMs.push_back(start->launchMs);
    }
    state.counters["launch_ms"] = median(collected.launchMs);
}

void printSummary()
{
    std::printf("\nmedians (ms)                 exec->QApplication   exec->launched\n");
    for (const std::string data : {"empty", "10k"}) {
        std::optional<std::pair<double, double>> current, baseline;
        for (const std::string program : {"current", "baseline"}) {
            const auto found = samples.find(program + "/" + data);
            if (found == samples.end() || found->second.applicationMs.empty())
                continue;
            const double application = median(found->second.applicationMs);
            const double launch = median(found->second.launchMs);
            std::printf("  %-8s %-6s (%3zu starts) %12.1f %16.1f\n", program.c_str(), data.c_str(),
                        found->second.applicationMs.size(), application, launch);
            (program == "current" ? current : baseline) = std::make_pair(application, launch);
        }
        if (current && baseline)
            std::printf("  baseline/current %-6s       %12.2fx %15.2fx\n", data.c_str(),
                        baseline->first / current->first, baseline->second / current->second);
    }
}

} // namespace

int main(int argc, char **argv)
{
    const QString before = bench::loadAverageLine();
    programs["current"].path = QUORLIN_PROGRAM;
    if (const QByteArray baseline = qgetenv("QUORLIN_BASELINE_PROGRAM"); !baseline.isEmpty())
        programs["baseline"].path = baseline.toStdString();
    for (auto &[name, program] : programs) {
        for (const std::string data : {"empty", "10k"}) {
            auto root = std::make_unique<QTemporaryDir>();
            if (!root->isValid() || (data == "10k" && !addSources(root->path(), 10000))) {
                std::fprintf(stderr, "cannot prepare the %s data root\n", data.c_str());
                return 1;
            }
            QDir(root->path()).mkpath(QStringLiteral("runtime"));
            QFile::setPermissions(QDir(root->path()).filePath(QStringLiteral("runtime")),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            program.roots[data] = std::move(root);
        }
    }
    // Both programs over one kind of data root, then the next kind.
    for (const std::string data : {"empty", "10k"}) {
        for (const auto &[name, program] : programs)
            benchmark::RegisterBenchmark(("Startup/" + name + "/" + data).c_str(), Startup, name, data)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(15);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    std::printf("load before: %s\nload after:  %s\n", qPrintable(before), qPrintable(bench::loadAverageLine()));
    return 0;
}
