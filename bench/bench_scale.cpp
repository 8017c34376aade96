// The program over libraries of 0, 1 000, 10 000 and 100 000 memos (~250 Korean characters
// each, made by the storage library; 60 % of them filed in 24 folders, some nested, the rest in
// none; about one in 100 holds the word the palette looks for), on an X display, signed in (a session in the keyring) with
// the onboarding done, from a fresh workspace:
//   window    exec → main window shown (the launch's probe mark, right after the window shows)
//   open      in a start of its own, 1 s after the window shows, while the start-up work runs:
//             Ctrl+K, "회의", Return → first paint of the memo's page (none without memos)
//   idle      window shown → the process idle (under 5 % of a core for a second): the start-up
//             housekeeping, the palette index and the queue's recovery done
//   RSS idle  resident memory then
//   library / sidebar   Ctrl+2 → first paint of the memo library and of the sidebar's 메모 tab
//   lib rows / side rows   Ctrl+2 → first paint of a memo row in each (none without memos)
//   palette   Ctrl+K → first paint of the command palette with its first results
//   RSS after the library and the palette, once idle again
//   stall     the longest time the GUI thread's event loop stayed away in the first 60 s after
//             the window showed (the program's 10 ms timer's worst lateness), the longer of the
//             first start's and the open start's
//   TERM      SIGTERM → exit, then; and "TERM early": a second start ended by SIGTERM as soon
//             as its window shows, while the start-up work still runs
// Beneath each row of more than 1 000 memos, "vs 1000": each median as a multiple of the 1 000-memo
// one. First paints are the program's "paint:<class>" probe marks, the stall its "stall" lines
// (platform/startupprobe.h).
//
// A timed driver, not a Google Benchmark: a start takes seconds to minutes. Data roots are made
// once per size and kept under $TMPDIR/quorlin-bench-scale-<count> (delete them to make them
// again). Medians of QUORLIN_BENCH_RUNS runs (3 by default) per size, with the machine's load
// before each row. Needs an X display, xdotool and an unlocked Secret Service, e.g.:
//
//   dbus-run-session -- sh -c 'printf bench | gnome-keyring-daemon --unlock --components=secrets
//       >/dev/null; xvfb-run -a -s "-screen 0 1600x1000x24" build/bench/bench_scale 0 1000 10000 100000'

#include "benchload.h"
#include "benchruns.h"
#include "platform/credentialstore.h"
#include "storage/appdatabase.h"
#include "storage/databasequeue.h"
#include "storage/datalocations.h"
#include "storage/source.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTimeZone>
#include <QUuid>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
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
using Clock = std::chrono::steady_clock;

std::int64_t monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// The folders of a generated library, as a user files memos: a few broad ones, some with
// subfolders. 24 in all.
const QStringList &libraryFolders()
{
    static const QStringList folders = {
        QStringLiteral("업무"),          QStringLiteral("업무/프로젝트 A"), QStringLiteral("업무/프로젝트 B"),
        QStringLiteral("업무/회의록"),   QStringLiteral("업무/회의록/2024"), QStringLiteral("업무/채용"),
        QStringLiteral("개인"),          QStringLiteral("개인/가계부"),     QStringLiteral("개인/건강"),
        QStringLiteral("독서"),          QStringLiteral("독서/소설"),       QStringLiteral("독서/경제"),
        QStringLiteral("여행"),          QStringLiteral("여행/제주"),       QStringLiteral("공부"),
        QStringLiteral("공부/영어"),     QStringLiteral("공부/개발"),       QStringLiteral("공부/개발/C++"),
        QStringLiteral("아이디어"),      QStringLiteral("요리"),            QStringLiteral("스크랩"),
        QStringLiteral("스크랩/기사"),   QStringLiteral("육아"),            QStringLiteral("보관함"),
    };
    return folders;
}

// The folder of memo i: 60 % of the memos are filed, unevenly (the first folders of the list
// hold the most, as a user's busiest folders do); the rest are in no folder.
std::optional<QString> memoFolder(int i)
{
    // A multiplicative hash spreads the folders over the library, not in runs.
    const int bucket = int((quint32(i) * 2654435761u >> 8) % 100);
    if (bucket >= 60)
        return std::nullopt;
    // Folder k takes a share proportional to 1 / (k + 2).
    static const std::vector<int> cumulative = [] {
        std::vector<int> shares;
        double total = 0;
        for (qsizetype k = 0; k < libraryFolders().size(); ++k)
            total += 1.0 / double(k + 2);
        double sum = 0;
        for (qsizetype k = 0; k < libraryFolders().size(); ++k) {
            sum += 1.0 / double(k + 2);
            shares.push_back(int(std::lround(sum / total * 60)));
        }
        shares.back() = 60;
        return shares;
    }();
    for (qsizetype k = 0; k < libraryFolders().size(); ++k)
        if (bucket < cumulative[std::size_t(k)])
            return libraryFolders().at(k);
    return libraryFolders().constLast();
}

// The word that about one memo in 100 holds, which the palette finds.
const QString sharedWord = QStringLiteral("회의");

// About 250 characters of Korean prose, varied by i so no two memos are equal; about every 100th
// holds sharedWord, which no other memo does.
QString memoText(int i)
{
    static const QStringList sentences = {
        QStringLiteral("오늘 오후에 다음 분기 프로젝트 일정과 예산안을 함께 검토했다."),
        QStringLiteral("디자인 팀은 새 화면 구성안을 공유했고 몇 가지 질문이 나왔다."),
        QStringLiteral("서버 비용을 줄이기 위해 캐시 정책을 다시 살펴보기로 했다."),
        QStringLiteral("고객 인터뷰에서 나온 의견을 정리해서 다음 주까지 공유한다."),
        QStringLiteral("읽은 책의 인상 깊은 구절을 옮겨 적고 생각을 덧붙여 두었다."),
        QStringLiteral("주말에는 가족과 함께 근교 공원에 가서 산책을 하기로 했다."),
        QStringLiteral("새로 배운 요리법을 잊기 전에 재료와 순서를 적어 두었다."),
    };
    QString text = QStringLiteral("메모 %1. ").arg(i);
    if (i % 100 == 7)
        text += sharedWord + QStringLiteral("에서 정한 내용을 다시 확인했다. ");
    for (int k = 0; text.size() < 250; ++k)
        text += sentences.at((i + k) % sentences.size()) + u' ';
    return text.left(250);
}

// A title as a generated note has one: a few words of its own, then the memo's number.
QString memoTitle(int i)
{
    static const QStringList heads = {
        QStringLiteral("분기 일정 검토"), QStringLiteral("화면 구성안"),   QStringLiteral("캐시 정책"),
        QStringLiteral("고객 인터뷰 정리"), QStringLiteral("책 구절 메모"), QStringLiteral("주말 계획"),
        QStringLiteral("요리법"),
    };
    if (i % 100 == 7)
        return sharedWord + QStringLiteral(" 정리 %1").arg(i);
    return heads.at(i % heads.size()) + QStringLiteral(" %1").arg(i);
}

// What the marker file of a made data root holds; a root made another way is made again.
const QByteArray dataRootShape = "folders-24-v1\n";

// The cached data root of count memos, made when missing.
std::optional<QString> dataRoot(int count)
{
    const QString base = QDir::temp().filePath(QStringLiteral("quorlin-bench-scale-%1").arg(count));
    const QString done = QDir(base).filePath(QStringLiteral("made"));
    if (QFile marker(done); marker.open(QIODevice::ReadOnly) && marker.readAll() == dataRootShape)
        return base;
    QDir(base).removeRecursively();
    const auto locations = storage::DataLocations::underBase(base, QDir(base).filePath(QStringLiteral("models")));
    if (!locations.ensureFolders().ok())
        return std::nullopt;
    // Folders are directories under the notes folder; a memo names its folder by path.
    for (const QString &folder : libraryFolders())
        if (!QDir().mkpath(locations.notesFolder(folder)))
            return std::nullopt;
    {
        auto opening = storage::AppDatabase::openDatabaseRecovering(locations);
        if (!opening.database)
            return std::nullopt;
        const QDateTime start(QDate(2024, 1, 1), QTime(9, 0), QTimeZone::utc());
        for (int first = 0; first < count; first += 10000) {
            const auto written = opening.database->dbQueue().write([&](storage::SqlConnection &db) {
                for (int i = first; i < std::min(count, first + 10000); ++i) {
                    storage::Source source;
                    source.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
                    source.type = storage::SourceType::note;
                    source.title = memoTitle(i);
                    source.content = memoText(i);
                    source.folder = memoFolder(i);
                    source.capturedAt = start.addSecs(qint64(i) * 60);
                    source.createdAt = source.capturedAt;
                    source.processingStatus = storage::ProcessingStatus::completed;
                    source.save(db);
                }
            });
            if (!written.ok())
                return std::nullopt;
        }
    }
    QDir(base).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(QDir(base).filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile marker(done);
    if (!marker.open(QIODevice::WriteOnly | QIODevice::Truncate) || marker.write(dataRootShape) != dataRootShape.size())
        return std::nullopt;
    return base;
}

// The first stage whose name starts with prefix, marked at or after since; none before it is.
std::optional<std::int64_t> stageAfter(const QString &probe, const QByteArray &prefix, std::int64_t since)
{
    QFile file(probe);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2 && parts[0].startsWith(prefix) && parts[1].toLongLong() >= since)
            return parts[1].toLongLong();
    }
    return std::nullopt;
}

// The largest value of the lines of stage; none without such a line.
std::optional<std::int64_t> largestValue(const QString &probe, const QByteArray &stage)
{
    QFile file(probe);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::optional<std::int64_t> largest;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2 && parts[0] == stage)
            largest = std::max<std::int64_t>(largest.value_or(0), parts[1].toLongLong());
    }
    return largest;
}

// Waits up to 300 s for the stage; its time, or none.
std::optional<std::int64_t> waitForStage(const QString &probe, const QByteArray &prefix, std::int64_t since)
{
    const auto deadline = Clock::now() + std::chrono::seconds(300);
    while (Clock::now() < deadline) {
        if (const auto at = stageAfter(probe, prefix, since))
            return at;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return std::nullopt;
}

// Runs an xdotool command line; its first output line (empty on failure).
QString xdotool(const QString &arguments)
{
    const QByteArray command = "xdotool " + arguments.toUtf8() + " 2>/dev/null";
    QByteArray output;
    if (FILE *pipe = popen(command.constData(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        pclose(pipe);
    }
    return QString::fromUtf8(output).section(u'\n', 0, 0).trimmed();
}

// Focuses pid's window once it is mapped; false when no window turned up.
bool focusWindow(pid_t pid)
{
    const QString window = xdotool(QStringLiteral("search --sync --onlyvisible --pid %1").arg(pid));
    if (window.isEmpty())
        return false;
    xdotool(QStringLiteral("windowfocus --sync ") + window);
    return true;
}

// Sends keys to pid's window once it is mapped and focused; false when no window turned up.
bool sendKeys(pid_t pid, const QString &keys)
{
    if (!focusWindow(pid))
        return false;
    xdotool(QStringLiteral("key --clearmodifiers ") + keys);
    return true;
}

// Waits until pid used under 5 % of one core over a whole second (at most 300 s).
void waitUntilIdle(pid_t pid);

// Resident set size of pid in MB; -1 when it cannot be read.
double rssMegabytes(pid_t pid)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// CPU ticks (user + system) the process has used; -1 when it cannot be read.
long cpuTicks(pid_t pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = file.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.value(11).toLong() + fields.value(12).toLong();
}

constexpr double none = std::numeric_limits<double>::quiet_NaN();

struct Run {
    double windowMs = 0;       // exec → main window shown
    double openMs = none;      // Ctrl+K, a word, Return 1 s after the window → the memo's page
    double idleMs = 0;         // window shown → idle
    double idleRssMb = 0;
    double libraryMs = 0;      // Ctrl+2 → the memo library's first paint
    double sidebarMs = 0;      // Ctrl+2 → the sidebar's 메모 tab first paint
    double libraryRowsMs = none; // Ctrl+2 → the library's first memo row painted
    double sidebarRowsMs = none; // Ctrl+2 → the sidebar's first memo row painted
    double paletteMs = 0;      // Ctrl+K → the palette's first paint
    double afterRssMb = 0;     // after the library and the palette, idle again
    double stallMs = 0;        // the event loop's longest absence in the first 60 s
    double sigtermMs = 0;      // SIGTERM → exit, once idle
    double earlySigtermMs = 0; // SIGTERM → exit, sent as soon as the window is shown
};

void waitUntilIdle(pid_t pid)
{
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    long before = cpuTicks(pid);
    const auto deadline = Clock::now() + std::chrono::seconds(300);
    while (Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const long now = cpuTicks(pid);
        if (now - before <= ticksPerSecond / 20)
            return;
        before = now;
    }
}

// SIGTERM → exit of pid in ms; none (the process killed) when it takes over 600 s.
std::optional<double> terminate(pid_t pid)
{
    const std::int64_t signalled = monotonicNanoseconds();
    ::kill(pid, SIGTERM);
    int status = 0;
    const auto exitDeadline = Clock::now() + std::chrono::seconds(600);
    while (waitpid(pid, &status, WNOHANG) != pid) {
        if (Clock::now() > exitDeadline) {
            ::kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return (monotonicNanoseconds() - signalled) / 1e6;
}

// The onboarding done and no workspace of an earlier start, so every start opens the same way.
void prepareStart(const QString &base)
{
    QDir(base).mkpath(QStringLiteral("config/Quorlin"));
    QFile ini(QDir(base).filePath(QStringLiteral("config/Quorlin/Quorlin.ini")));
    if (ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
        ini.write("[General]\nhasCompletedOnboarding=true\n");
    QFile::remove(QDir(base).filePath(QStringLiteral("support/session.json")));
}

// What one start of the program measures: everything but the memo opened from the palette
// (full); the memo opened from the palette while the start-up work runs, and the stall (open;
// apart, as opening a memo shows the sidebar's memo tab before Ctrl+2 would); or only an exit as
// soon as the window shows (early).
enum class Start { full, open, early };

// Waits for the end of the stall watch; the longest stall, or none.
std::optional<double> longestStallMs(const QString &probe)
{
    if (!waitForStage(probe, "stall-end", 0))
        return std::nullopt;
    return largestValue(probe, "stall").value_or(0) / 1e6;
}

// Starts the program over base, which holds memos, as start says.
std::optional<Run> runOnce(const QString &base, int memos, Start start, std::string *error)
{
    prepareStart(base);
    const QString probe = QDir(base).filePath(QStringLiteral("startup-probe.txt"));
    QFile::remove(probe);
    const QString closed = QStringLiteral("http://127.0.0.1:9");
    const QStringList settings = {
        QStringLiteral("QT_QPA_PLATFORM=xcb"),
        QStringLiteral("QUORLIN_DATA_ROOT=") + base,
        QStringLiteral("QUORLIN_MODELS_DIR=") + QDir(base).filePath(QStringLiteral("models")),
        QStringLiteral("QUORLIN_MODEL_MANIFEST_URL=") + closed + QStringLiteral("/manifest.json"),
        QStringLiteral("QUORLIN_BACKEND_URL=") + closed,
        QStringLiteral("QUORLIN_OPENAI_BASE_URL=") + closed,
        QStringLiteral("XDG_CONFIG_HOME=") + QDir(base).filePath(QStringLiteral("config")),
        // The instance's link socket lives there: another program's instance (another start of
        // the program on this machine) must not take this start's links and end it.
        QStringLiteral("XDG_RUNTIME_DIR=") + QDir(base).filePath(QStringLiteral("runtime")),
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
    std::string name = QUORLIN_PROGRAM;
    char *argv[] = {name.data(), nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    const std::int64_t started = monotonicNanoseconds();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, name.c_str(), &quiet, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) {
        *error = "cannot start the program";
        return std::nullopt;
    }
    const auto failed = [pid, error](const char *why) -> std::optional<Run> {
        ::kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        *error = why;
        return std::nullopt;
    };
    Run run;
    const auto launched = waitForStage(probe, "launched", 0);
    if (!launched)
        return failed("no window within 300 s");
    run.windowMs = (*launched - started) / 1e6;
    if (start == Start::early) {
        const auto ended = terminate(pid);
        if (!ended)
            return failed("no exit within 600 s of SIGTERM");
        run.earlySigtermMs = *ended;
        return run;
    }

    // What a user does first, while the start-up work runs: the palette finds a memo by a word
    // that about one memo in 100 holds, and Return opens the first one found.
    if (start == Start::open) {
        const std::int64_t due = *launched + 1000000000LL;
        if (const std::int64_t now = monotonicNanoseconds(); now < due)
            std::this_thread::sleep_for(std::chrono::nanoseconds(due - now));
        if (!focusWindow(pid))
            return failed("no window to send Ctrl+K to");
        // One command each: xdotool's type takes every word after it as text.
        const std::int64_t pressed = monotonicNanoseconds();
        xdotool(QStringLiteral("key --clearmodifiers ctrl+k"));
        // Typed once the palette shows, as a user does: keys sent before it has the focus go to
        // whatever had it.
        if (!waitForStage(probe, "paint:quorlin::ui::palette::", pressed))
            return failed("the palette did not paint within 300 s");
        xdotool(QStringLiteral("type --delay 50 회의"));
        xdotool(QStringLiteral("key Return"));
        const auto page = waitForStage(probe, "paint:quorlin::ui::detail::SourceDetailView", pressed);
        if (!page)
            return failed("no memo page painted within 300 s of the palette's Return");
        run.openMs = (*page - pressed) / 1e6;
        const auto stall = longestStallMs(probe);
        if (!stall)
            return failed("the stall watch did not end within 300 s");
        run.stallMs = *stall;
        terminate(pid);
        return run;
    }

    waitUntilIdle(pid);
    run.idleMs = (monotonicNanoseconds() - *launched) / 1e6 - 1000;
    run.idleRssMb = rssMegabytes(pid);

    std::int64_t pressed = monotonicNanoseconds();
    if (!sendKeys(pid, QStringLiteral("ctrl+2")))
        return failed("no window to send Ctrl+2 to");
    const auto library = waitForStage(probe, "paint:quorlin::ui::library::", pressed);
    const auto sidebar = waitForStage(probe, "paint:quorlin::ui::sidebar::SidebarMemo", pressed);
    if (!library || !sidebar)
        return failed("the library or the sidebar's memo tab did not paint within 300 s");
    run.libraryMs = (*library - pressed) / 1e6;
    run.sidebarMs = (*sidebar - pressed) / 1e6;
    if (memos > 0) {
        const auto libraryRow = waitForStage(probe, "paint:quorlin::ui::library::MemoryRowView", pressed);
        const auto sidebarRow = waitForStage(probe, "paint:quorlin::ui::sidebar::SidebarMemoRow", pressed);
        if (!libraryRow || !sidebarRow)
            return failed("no memo row painted in the library or the sidebar within 300 s");
        run.libraryRowsMs = (*libraryRow - pressed) / 1e6;
        run.sidebarRowsMs = (*sidebarRow - pressed) / 1e6;
    }

    pressed = monotonicNanoseconds();
    if (!sendKeys(pid, QStringLiteral("ctrl+k")))
        return failed("no window to send Ctrl+K to");
    const auto palette = waitForStage(probe, "paint:quorlin::ui::palette::", pressed);
    if (!palette)
        return failed("the palette did not paint within 300 s");
    run.paletteMs = (*palette - pressed) / 1e6;
    waitUntilIdle(pid);
    run.afterRssMb = rssMegabytes(pid);
    const auto stall = longestStallMs(probe);
    if (!stall)
        return failed("the stall watch did not end within 300 s");
    run.stallMs = *stall;

    const auto ended = terminate(pid);
    if (!ended)
        return failed("no exit within 600 s of SIGTERM");
    run.sigtermMs = *ended;
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {0, 1000, 10000, 100000};
    const int runs = std::max(1, qEnvironmentVariableIntValue("QUORLIN_BENCH_RUNS"));
    constexpr int baselineMemos = 1000;
    auto &recorded = bench::recordedRuns();

    // Signed in: a session that is not due for a refresh for decades; no request is made.
    if (!platform::saveCredential(
            QStringLiteral(R"({"accessToken":"bench","refreshToken":"bench","expiresAt":2000000000,)"
                           R"("userId":"bench"})"),
            platform::credentials::sessionAccount)) {
        std::fprintf(stderr, "cannot store the session: is a Secret Service running and unlocked?\n");
        return 1;
    }
    struct Column {
        const char *key;
        const char *title;
        const char *unit;
    };
    const Column columns[] = {
        {"window", "window", "ms"},        {"open", "open", "ms"},
        {"idle", "idle", "ms"},            {"rss", "RSS idle", "MB"},
        {"library", "library", "ms"},      {"sidebar", "sidebar", "ms"},
        {"libraryRows", "lib rows", "ms"}, {"sidebarRows", "side rows", "ms"},
        {"palette", "palette", "ms"},      {"after", "RSS after", "MB"},
        {"stall", "stall", "ms"},          {"term", "TERM", "ms"},
        {"early", "TERM early", "ms"},
    };
    std::printf("%8s %5s", "memos", "runs");
    for (const Column &column : columns)
        std::printf(" %13s", (std::string(column.title) + " (" + column.unit + ")").c_str());
    std::printf("   load (1/5/15 min, tasks) before the row\n");
    for (const int count : sizes) {
        const auto base = dataRoot(count);
        if (!base) {
            std::fprintf(stderr, "cannot make the data root of %d memos\n", count);
            return 1;
        }
        const QString load = bench::loadAverageLine();
        const std::string key = std::to_string(count) + "/";
        for (int r = 0; r < runs; ++r) {
            std::string error;
            auto run = runOnce(*base, count, Start::full, &error);
            // Without memos there is nothing to open.
            const auto open = run && count > 0 ? runOnce(*base, count, Start::open, &error)
                                               : std::optional<Run>(Run());
            const auto early = run && open ? runOnce(*base, count, Start::early, &error) : std::nullopt;
            if (!run || !open || !early) {
                std::fprintf(stderr, "%d memos: %s\n", count, error.c_str());
                continue;
            }
            run->openMs = open->openMs;
            // The worst the user met in either start.
            run->stallMs = std::max(run->stallMs, open->stallMs);
            for (const auto &[name, value] :
                 {std::pair{"window", run->windowMs}, {"open", run->openMs}, {"idle", run->idleMs},
                  {"rss", run->idleRssMb}, {"library", run->libraryMs}, {"sidebar", run->sidebarMs},
                  {"libraryRows", run->libraryRowsMs}, {"sidebarRows", run->sidebarRowsMs},
                  {"palette", run->paletteMs}, {"after", run->afterRssMb}, {"stall", run->stallMs},
                  {"term", run->sigtermMs}, {"early", early->earlySigtermMs}})
                if (!std::isnan(value))
                    recorded[key + name].push_back(value);
        }
        std::printf("%8d %5zu", count, recorded[key + "window"].size());
        for (const Column &column : columns) {
            const std::vector<double> &values = recorded[key + column.key];
            if (values.empty())
                std::printf(" %13s", "-");
            else
                std::printf(" %13.0f", bench::median(values));
        }
        std::printf("   %s\n", qPrintable(load));
        // Beneath a larger library, each median as a multiple of the 1 000-memo one, the baseline
        // the goals at scale are set against.
        const std::string baseKey = std::to_string(baselineMemos) + "/";
        if (count > baselineMemos && recorded.count(baseKey + "window") > 0) {
            std::printf("%8s %5s", "vs 1000", "");
            for (const Column &column : columns) {
                const std::vector<double> &values = recorded[key + column.key];
                const std::vector<double> &baseline = recorded[baseKey + column.key];
                if (values.empty() || baseline.empty() || bench::median(baseline) <= 0)
                    std::printf(" %13s", "-");
                else
                    std::printf(" %12.2fx", bench::median(values) / bench::median(baseline));
            }
            std::printf("\n");
        }
        std::fflush(stdout);
    }
    std::printf("load after: %s\n", qPrintable(bench::loadAverageLine()));
    return 0;
}
