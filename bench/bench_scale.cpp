// The program over libraries of 0, 1 000, 10 000 and 100 000 memos (~250 Korean characters
// each, made by the storage library; 60 % of them filed in 24 folders, some nested, the rest in
// none; about one in 100 holds the word the palette looks for), on an X display, signed in (a
// session in the keyring) with the onboarding done, from a fresh workspace:
//   window    exec → main window shown (the launch's probe mark, right after the window shows)
//   open      in a start of its own, 1 s after the window shows, while the start-up work runs:
//             Ctrl+K, "회의", Return → first paint of the memo's page (none without memos)
//   idle      window shown → the process idle (under 5 % of a core for a second): the start-up
//             housekeeping, the palette index and the queue's recovery done
//   RSS idle  resident memory then
//   wakes     then, with the focus in another program's window: how often the GUI thread woke in
//             10 s (its voluntary context switches), the cost of an idle, unfocused window
//   library / sidebar   Ctrl+2 → first paint of the memo library and of the sidebar's 메모 tab
//   lib rows / side rows   Ctrl+2 → first paint of a memo row in each (none without memos)
//   map lib / map side     the same with Ctrl+2 pressed as the window maps (a start of its own)
//   palette   Ctrl+K → first paint of the command palette with its first results
//   RSS after the library and the palette, once idle again
//   RSS peak  the largest resident size while the library's scroll bar is dragged to its end and
//             back (the kernel's VmHWM, reset before the drag, and samples of VmRSS every 10 ms)
//   stall     the longest time the GUI thread's event loop stayed away in the first 60 s after
//             the window showed (its longest span of work without waiting), the longer of the
//             first start's and the open start's
//   more stall   in the start of "map lib", once idle: the sidebar's list wheeled to its end,
//             "더 보기" clicked, then the list wheeled down until it is at its end and the
//             program idle with no rows come after → the longest time the event loop stayed
//             away in that span (absences under 20 ms read 0)
//   more K    Ctrl+K half a second after that click → the palette's first paint
//   TERM      SIGTERM → exit, once idle; "TERM early": a start ended by SIGTERM as soon as its
//             window shows, while the start-up work still runs; "TERM rows": a start ended by
//             SIGTERM a second after "더 보기" (the wheel turned meanwhile), while its rows come
// The "더 보기" columns need more than 10 memos in no folder. Beneath each row of more than 1 000
// memos, "vs 1000": each median as a multiple of the 1 000-memo one. The moments are the
// program's probe marks (platform/startupprobe.h): "paint:<class>" first paints, "stall" and
// "away:" lines of the event loop, "scroll-end:"/"scroll-away:" of the lists' scroll bars.
// The sidebar's "더 보기" row is found on the window's image (xwd) as the last line drawn in
// its list; the library's scroll bar by its handle's colour at the window's right edge (scaledesktop.h).
//
// A timed driver, not a Google Benchmark: a start takes seconds to minutes. Data roots are made
// once per size and kept under $TMPDIR/quorlin-bench-scale-<count> (delete them to make them
// again). Medians of QUORLIN_BENCH_RUNS runs (3 by default) per size, with the machine's load
// before each row. QUORLIN_BENCH_STARTS, a comma-separated list of the starts to make (full, open,
// early, more, rows; all by default), leaves out the others and their columns (e.g. "full,more"
// for "wakes" and "more stall" alone).
// Needs an X display with a window manager, xdotool, xwd and an unlocked
// Secret Service, e.g.:
//
//   dbus-run-session -- sh -c 'printf bench | gnome-keyring-daemon --unlock --components=secrets
//       >/dev/null; xvfb-run -a -s "-screen 0 1600x1000x24" sh -c "openbox & sleep 1;
//       build/bench/bench_scale 0 1000 10000 100000"'

#include "benchload.h"
#include "benchruns.h"
#include "scaledesktop.h"
#include "scaleprobe.h"
#include "scaleprocess.h"
#include "platform/credentialstore.h"
#include "storage/appdatabase.h"
#include "storage/databasequeue.h"
#include "storage/datalocations.h"
#include "storage/source.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QUuid>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using namespace quorlin;
using Clock = std::chrono::steady_clock;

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

constexpr double none = std::numeric_limits<double>::quiet_NaN();

struct Run {
    double windowMs = 0;       // exec → main window shown
    double openMs = none;      // Ctrl+K, a word, Return 1 s after the window → the memo's page
    double idleMs = 0;         // window shown → idle
    double idleRssMb = 0;
    double idleWakes = none;   // the GUI thread's wake-ups in 10 s, idle and unfocused
    double libraryMs = 0;      // Ctrl+2 → the memo library's first paint
    double sidebarMs = 0;      // Ctrl+2 → the sidebar's 메모 tab first paint
    double libraryRowsMs = none; // Ctrl+2 → the library's first memo row painted
    double sidebarRowsMs = none; // Ctrl+2 → the sidebar's first memo row painted
    double paletteMs = 0;      // Ctrl+K → the palette's first paint
    double afterRssMb = 0;     // after the library and the palette, idle again
    double peakRssMb = none;   // the peak while the library's scroll bar goes to the end and back
    double stallMs = 0;        // the event loop's longest absence in the first 60 s
    double sigtermMs = 0;      // SIGTERM → exit, once idle
    double earlySigtermMs = 0; // SIGTERM → exit, sent as soon as the window is shown
    double mapLibraryRowsMs = none; // Ctrl+2 as the window maps → the library's first memo row
    double mapSidebarRowsMs = none; // the same → the sidebar's first memo row
    double moreStallMs = none;   // "더 보기" clicked → the longest absence until its list is at its end
    double morePaletteMs = none; // Ctrl+K half a second after that click → the palette's first paint
    double rowsSigtermMs = none; // SIGTERM → exit, a second after that click
};

// A point over the sidebar's list, below its search field and tabs, in the window's coordinates.
namespace place {
constexpr int sidebarListX = 100;
constexpr int sidebarListY = 200;
} // namespace place

// The sidebar's and the library's scroll marks (platform/startupprobe.h).
const QList<QByteArray> sidebarScrollMarks = {"scroll-end:quorlin::ui::sidebar::", "scroll-away:quorlin::ui::sidebar::"};
constexpr const char *libraryEndMark = "scroll-end:quorlin::ui::library::";

// How many memos of a generated library of count sit in no folder.
int memosInNoFolder(int count)
{
    int root = 0;
    for (int i = 0; i < count; ++i)
        if (!memoFolder(i))
            ++root;
    return root;
}

// The sidebar's 메모 tab shows this many memos in no folder before "더 보기".
constexpr int sidebarRootLimit = 10;

// Scrolls the sidebar's list to its end with the mouse wheel, then finds the row of "더 보기",
// the last one of the list, on the window's image: the sidebar reaches from the left edge to
// where the colour at its foot changes, and above the status line at its foot the lowest line
// drawn in it is that row. Its middle, in the window's coordinates; none when no such line is
// drawn.
std::optional<int> moreRowY(pid_t pid, const QString &window)
{
    bench::movePointer(window, place::sidebarListX, place::sidebarListY);
    bench::wheelDown(60);
    // The pointer off the sidebar, so no row shows the hover.
    const auto size = bench::windowSize(window);
    if (!size)
        return std::nullopt;
    bench::movePointer(window, size->width - 40, size->height / 2);
    bench::waitUntilIdle(pid, std::chrono::seconds(120));
    const auto shot = bench::screenshot(window);
    if (!shot)
        return std::nullopt;
    const int foot = shot->height - 4;
    const auto edge = bench::edgeRightOf(*shot, 3, foot);
    if (!edge || *edge < 100)
        return std::nullopt;
    const auto bands = bench::inkBandsUpwards(*shot, 12, *edge - 24, place::sidebarListY / 2, shot->height,
                                              shot->at(3, foot));
    if (bands.size() < 2)
        return std::nullopt;
    return (bands[1].first + bands[1].second) / 2;
}

// Wheels the sidebar's list down until it is at its end and the program idle with it still
// there: no rows came after the end was reached. When that was, or none within 600 s.
std::optional<std::int64_t> scrollSidebarToEnd(pid_t pid, const QString &window, const QString &probe,
                                               std::int64_t since)
{
    const auto deadline = Clock::now() + std::chrono::seconds(600);
    while (Clock::now() < deadline) {
        bench::movePointer(window, place::sidebarListX, place::sidebarListY);
        bench::wheelDown(100);
        const auto last = bench::lastLineAfter(probe, sidebarScrollMarks, since);
        if (!last || !last->stage.startsWith("scroll-end:"))
            continue;
        bench::waitUntilIdle(pid);
        const auto settled = bench::lastLineAfter(probe, sidebarScrollMarks, since);
        if (settled && settled->stage == last->stage && settled->value == last->value)
            return bench::monotonicNanoseconds();
    }
    return std::nullopt;
}

// Drags the library's scroll bar (its handle found on the window's image near the right edge)
// from its top to its end and back, as a user looks through the whole library, while the
// program's resident size is sampled; its peak in MB, or none when the list never reached its
// end.
std::optional<double> peakRssOfLibraryDrag(pid_t pid, const QString &window, const QString &probe)
{
    // Pressed on the handle and moved in steps, as a hand drags it.
    const auto drag = [&](int to) {
        const auto shot = bench::screenshot(window);
        const auto handle = shot ? bench::scrollHandleAtRight(*shot, shot->height / 5) : std::nullopt;
        if (!handle)
            return false;
        const auto [x, from] = *handle;
        bench::movePointer(window, x, from);
        bench::xdotool(QStringLiteral("mousedown 1"));
        for (int step = 1; step <= 20; ++step) {
            bench::movePointer(window, x, from + (to - from) * step / 20);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        bench::waitUntilIdle(pid, std::chrono::seconds(120));
        bench::xdotool(QStringLiteral("mouseup 1"));
        return true;
    };
    const auto size = bench::windowSize(window);
    if (!size)
        return std::nullopt;
    bench::RssPeakSampler sampler(pid);
    const std::int64_t started = bench::monotonicNanoseconds();
    if (!drag(size->height + 20))
        return std::nullopt;
    const bool reachedEnd = bench::stageAfter(probe, libraryEndMark, started).has_value();
    drag(0);
    const double peak = sampler.stop();
    if (!reachedEnd)
        return std::nullopt;
    return peak;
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

// What one start of the program measures: everything but the memo opened from the palette and
// "더 보기" (full); the memo opened from the palette while the start-up work runs, and the stall
// (open; apart, as opening a memo shows the sidebar's memo tab before Ctrl+2 would); only an exit
// as soon as the window shows (early); Ctrl+2 as the window maps, then "더 보기" and the palette
// while its rows come (more; apart, as the palette's first paint must be its first); or an exit
// while those rows come (moreTerm).
enum class Start { full, open, early, more, moreTerm };

// Waits for the end of the stall watch; the longest stall, or none.
std::optional<double> longestStallMs(const QString &probe)
{
    if (!bench::waitForStage(probe, "stall-end", 0))
        return std::nullopt;
    return double(bench::largestValue(probe, "stall").value_or(0)) / 1e6;
}

// The first paint of a memo row in the library and in the sidebar after pressed, each in ms
// since then; none when either did not come within 300 s.
std::optional<std::pair<double, double>> firstRowsMs(const QString &probe, std::int64_t pressed)
{
    const auto libraryRow = bench::waitForStage(probe, "paint:quorlin::ui::library::MemoryRowView", pressed);
    const auto sidebarRow = bench::waitForStage(probe, "paint:quorlin::ui::sidebar::SidebarMemoRow", pressed);
    if (!libraryRow || !sidebarRow)
        return std::nullopt;
    return std::pair{double(*libraryRow - pressed) / 1e6, double(*sidebarRow - pressed) / 1e6};
}

// Starts the program over base with the probe writing to probe; its pid and when it started,
// or none.
std::optional<std::pair<pid_t, std::int64_t>> spawnProgram(const QString &base, const QString &probe)
{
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
    const std::int64_t started = bench::monotonicNanoseconds();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, name.c_str(), &quiet, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0)
        return std::nullopt;
    return std::pair{pid, started};
}

// Starts the program over base, which holds memos, as start says.
std::optional<Run> runOnce(const QString &base, int memos, Start start, std::string *error)
{
    prepareStart(base);
    const QString probe = QDir(base).filePath(QStringLiteral("startup-probe.txt"));
    QFile::remove(probe);
    const auto spawned = spawnProgram(base, probe);
    if (!spawned) {
        *error = "cannot start the program";
        return std::nullopt;
    }
    const auto [pid, started] = *spawned;
    const auto failed = [pid, error](const char *why) -> std::optional<Run> {
        ::kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        *error = why;
        return std::nullopt;
    };
    Run run;
    const auto launched = bench::waitForStage(probe, "launched", 0);
    if (!launched)
        return failed("no window within 300 s");
    run.windowMs = double(*launched - started) / 1e6;
    if (start == Start::early) {
        const auto ended = bench::terminate(pid);
        if (!ended)
            return failed("no exit within 600 s of SIGTERM");
        run.earlySigtermMs = *ended;
        return run;
    }

    // A user who wants the library at once: Ctrl+2 as soon as the window is there, then
    // "더 보기" in the sidebar once the program is idle, and the palette while its rows come.
    if (start == Start::more || start == Start::moreTerm) {
        const QString window = bench::visibleWindow(pid);
        if (window.isEmpty())
            return failed("no window mapped within 300 s");
        bench::xdotool(QStringLiteral("windowfocus --sync ") + window);
        const std::int64_t pressed = bench::monotonicNanoseconds();
        bench::xdotool(QStringLiteral("key --clearmodifiers ctrl+2"));
        if (memos > 0) {
            const auto rows = firstRowsMs(probe, pressed);
            if (!rows)
                return failed("no memo row painted in the library or the sidebar within 300 s of Ctrl+2 at the map");
            std::tie(run.mapLibraryRowsMs, run.mapSidebarRowsMs) = *rows;
        }
        if (memosInNoFolder(memos) > sidebarRootLimit) {
            bench::waitUntilIdle(pid);
            const auto rowY = moreRowY(pid, window);
            if (!rowY)
                return failed("no row drawn where the sidebar's \"더 보기\" should be");
            const std::int64_t clicked = bench::monotonicNanoseconds();
            bench::movePointer(window, 50, *rowY);
            bench::xdotool(QStringLiteral("click 1"));
            if (start == Start::moreTerm) {
                bench::movePointer(window, place::sidebarListX, place::sidebarListY);
                bench::wheelDown(100);
                const std::int64_t due = clicked + 1000000000LL;
                if (const std::int64_t now = bench::monotonicNanoseconds(); now < due)
                    std::this_thread::sleep_for(std::chrono::nanoseconds(due - now));
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                const std::int64_t shortcut = bench::monotonicNanoseconds();
                bench::xdotool(QStringLiteral("key --clearmodifiers ctrl+k"));
                const auto palette = bench::waitForStage(probe, "paint:quorlin::ui::palette::", shortcut);
                if (!palette)
                    return failed("the palette did not paint within 300 s of Ctrl+K after \"더 보기\"");
                run.morePaletteMs = double(*palette - shortcut) / 1e6;
                bench::xdotool(QStringLiteral("key Escape"));
                const auto end = scrollSidebarToEnd(pid, window, probe, clicked);
                if (!end)
                    return failed("the sidebar's list did not come to its end within 600 s of \"더 보기\"");
                run.moreStallMs = bench::longestAwayMs(probe, clicked, *end);
            }
        }
        const auto ended = bench::terminate(pid);
        if (!ended)
            return failed("no exit within 600 s of SIGTERM");
        // Without "더 보기" no rows were coming.
        if (start == Start::moreTerm && memosInNoFolder(memos) > sidebarRootLimit)
            run.rowsSigtermMs = *ended;
        return run;
    }

    // What a user does first, while the start-up work runs: the palette finds a memo by a word
    // that about one memo in 100 holds, and Return opens the first one found.
    if (start == Start::open) {
        const std::int64_t due = *launched + 1000000000LL;
        if (const std::int64_t now = bench::monotonicNanoseconds(); now < due)
            std::this_thread::sleep_for(std::chrono::nanoseconds(due - now));
        if (bench::focusWindow(pid).isEmpty())
            return failed("no window to send Ctrl+K to");
        // One command each: xdotool's type takes every word after it as text.
        const std::int64_t pressed = bench::monotonicNanoseconds();
        bench::xdotool(QStringLiteral("key --clearmodifiers ctrl+k"));
        // Typed once the palette shows, as a user does: keys sent before it has the focus go to
        // whatever had it.
        if (!bench::waitForStage(probe, "paint:quorlin::ui::palette::", pressed))
            return failed("the palette did not paint within 300 s");
        bench::xdotool(QStringLiteral("type --delay 50 회의"));
        bench::xdotool(QStringLiteral("key Return"));
        const auto page = bench::waitForStage(probe, "paint:quorlin::ui::detail::SourceDetailView", pressed);
        if (!page)
            return failed("no memo page painted within 300 s of the palette's Return");
        run.openMs = double(*page - pressed) / 1e6;
        const auto stall = longestStallMs(probe);
        if (!stall)
            return failed("the stall watch did not end within 300 s");
        run.stallMs = *stall;
        bench::terminate(pid);
        return run;
    }

    bench::waitUntilIdle(pid);
    run.idleMs = double(bench::monotonicNanoseconds() - *launched) / 1e6 - 1000;
    run.idleRssMb = bench::rssMegabytes(pid);
    if (const pid_t elsewhere = bench::focusElsewhere(); elsewhere > 0) {
        bench::waitUntilIdle(pid);
        const long before = bench::mainThreadWaits(pid);
        std::this_thread::sleep_for(std::chrono::seconds(10));
        const long after = bench::mainThreadWaits(pid);
        if (before >= 0 && after >= before)
            run.idleWakes = double(after - before);
        ::kill(elsewhere, SIGTERM);
        waitpid(elsewhere, nullptr, 0);
    }

    std::int64_t pressed = bench::monotonicNanoseconds();
    if (!bench::sendKeys(pid, QStringLiteral("ctrl+2")))
        return failed("no window to send Ctrl+2 to");
    const auto library = bench::waitForStage(probe, "paint:quorlin::ui::library::", pressed);
    const auto sidebar = bench::waitForStage(probe, "paint:quorlin::ui::sidebar::SidebarMemo", pressed);
    if (!library || !sidebar)
        return failed("the library or the sidebar's memo tab did not paint within 300 s");
    run.libraryMs = double(*library - pressed) / 1e6;
    run.sidebarMs = double(*sidebar - pressed) / 1e6;
    if (memos > 0) {
        const auto rows = firstRowsMs(probe, pressed);
        if (!rows)
            return failed("no memo row painted in the library or the sidebar within 300 s");
        std::tie(run.libraryRowsMs, run.sidebarRowsMs) = *rows;
    }

    pressed = bench::monotonicNanoseconds();
    if (!bench::sendKeys(pid, QStringLiteral("ctrl+k")))
        return failed("no window to send Ctrl+K to");
    const auto palette = bench::waitForStage(probe, "paint:quorlin::ui::palette::", pressed);
    if (!palette)
        return failed("the palette did not paint within 300 s");
    run.paletteMs = double(*palette - pressed) / 1e6;
    bench::waitUntilIdle(pid);
    run.afterRssMb = bench::rssMegabytes(pid);
    const auto stall = longestStallMs(probe);
    if (!stall)
        return failed("the stall watch did not end within 300 s");
    run.stallMs = *stall;

    // The whole library looked through: its scroll bar dragged to the end and back.
    if (memos > 0) {
        bench::xdotool(QStringLiteral("key Escape"));
        const QString window = bench::focusWindow(pid);
        if (window.isEmpty())
            return failed("no window to drag the library's scroll bar in");
        const auto peak = peakRssOfLibraryDrag(pid, window, probe);
        if (!peak)
            return failed("the library's list did not reach its end when its scroll bar was dragged");
        run.peakRssMb = *peak;
    }

    const auto ended = bench::terminate(pid);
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
    const int runs = qEnvironmentVariableIsSet("QUORLIN_BENCH_RUNS")
        ? std::max(1, qEnvironmentVariableIntValue("QUORLIN_BENCH_RUNS"))
        : 3;
    constexpr int baselineMemos = 1000;
    const QStringList starts = qEnvironmentVariable("QUORLIN_BENCH_STARTS").split(u',', Qt::SkipEmptyParts);
    const auto chosen = [&starts](Start start) {
        static const std::map<Start, QString> names = {{Start::full, QStringLiteral("full")},
                                                       {Start::open, QStringLiteral("open")},
                                                       {Start::early, QStringLiteral("early")},
                                                       {Start::more, QStringLiteral("more")},
                                                       {Start::moreTerm, QStringLiteral("rows")}};
        return starts.isEmpty() || starts.contains(names.at(start));
    };
    // How many runs of each size gave their figures.
    std::map<int, int> madeRuns;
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
        {"window", "window", "ms"},          {"open", "open", "ms"},
        {"idle", "idle", "ms"},              {"rss", "RSS idle", "MB"},
        {"wakes", "wakes", "/10s"},
        {"library", "library", "ms"},        {"sidebar", "sidebar", "ms"},
        {"libraryRows", "lib rows", "ms"},   {"sidebarRows", "side rows", "ms"},
        {"mapLibraryRows", "map lib", "ms"}, {"mapSidebarRows", "map side", "ms"},
        {"palette", "palette", "ms"},        {"after", "RSS after", "MB"},
        {"peak", "RSS peak", "MB"},          {"stall", "stall", "ms"},
        {"moreStall", "more stall", "ms"},   {"morePalette", "more K", "ms"},
        {"term", "TERM", "ms"},              {"early", "TERM early", "ms"},
        {"rowsTerm", "TERM rows", "ms"},
    };
    std::printf("%8s %5s", "memos", "runs");
    for (const Column &column : columns)
        std::printf(" %15s", (std::string(column.title) + " (" + column.unit + ")").c_str());
    std::printf("   load (1/5/15 min, tasks) before the row\n");
    for (const int count : sizes) {
        const auto base = dataRoot(count);
        if (!base) {
            std::fprintf(stderr, "cannot make the data root of %d memos\n", count);
            return 1;
        }
        const QString load = bench::loadAverageLine();
        const std::string key = std::to_string(count) + "/";
        int &made = madeRuns[count];
        for (int r = 0; r < runs; ++r) {
            // The full start first; the others run when it worked. A start that fails leaves out
            // its own columns of the run (its failure printed), not the others'.
            const auto attempt = [&](Start start) {
                if (!chosen(start))
                    return std::optional<Run>();
                std::string why;
                auto result = runOnce(*base, count, start, &why);
                if (!result)
                    std::fprintf(stderr, "%d memos: %s\n", count, why.c_str());
                return result;
            };
            // The full start first; the others run when it worked (or was left out).
            const auto run = attempt(Start::full);
            if (!run && chosen(Start::full))
                continue;
            // Without memos there is nothing to open.
            const auto open = count > 0 ? attempt(Start::open) : std::optional<Run>();
            const auto early = attempt(Start::early);
            const auto more = attempt(Start::more);
            const auto moreTerm = attempt(Start::moreTerm);
            const auto from = [](const std::optional<Run> &start, double Run::*field) {
                return start ? (*start).*field : none;
            };
            // The worst the user met in either start.
            const double stall = run || open ? std::max(from(run, &Run::stallMs), from(open, &Run::stallMs)) : none;
            for (const auto &[name, value] :
                 {std::pair{"window", from(run, &Run::windowMs)}, {"open", from(open, &Run::openMs)},
                  {"idle", from(run, &Run::idleMs)}, {"rss", from(run, &Run::idleRssMb)},
                  {"wakes", from(run, &Run::idleWakes)}, {"library", from(run, &Run::libraryMs)},
                  {"sidebar", from(run, &Run::sidebarMs)}, {"libraryRows", from(run, &Run::libraryRowsMs)},
                  {"sidebarRows", from(run, &Run::sidebarRowsMs)},
                  {"mapLibraryRows", from(more, &Run::mapLibraryRowsMs)},
                  {"mapSidebarRows", from(more, &Run::mapSidebarRowsMs)}, {"palette", from(run, &Run::paletteMs)},
                  {"after", from(run, &Run::afterRssMb)}, {"peak", from(run, &Run::peakRssMb)}, {"stall", stall},
                  {"moreStall", from(more, &Run::moreStallMs)}, {"morePalette", from(more, &Run::morePaletteMs)},
                  {"term", from(run, &Run::sigtermMs)}, {"early", from(early, &Run::earlySigtermMs)},
                  {"rowsTerm", from(moreTerm, &Run::rowsSigtermMs)}})
                if (!std::isnan(value))
                    recorded[key + name].push_back(value);
            ++made;
        }
        std::printf("%8d %5d", count, made);
        for (const Column &column : columns) {
            const std::vector<double> &values = recorded[key + column.key];
            if (values.empty())
                std::printf(" %15s", "-");
            else
                std::printf(" %15.0f", bench::median(values));
        }
        std::printf("   %s\n", qPrintable(load));
        // Beneath a larger library, each median as a multiple of the 1 000-memo one, the baseline
        // the goals at scale are set against.
        const std::string baseKey = std::to_string(baselineMemos) + "/";
        if (count > baselineMemos && madeRuns[baselineMemos] > 0) {
            std::printf("%8s %5s", "vs 1000", "");
            for (const Column &column : columns) {
                const std::vector<double> &values = recorded[key + column.key];
                const std::vector<double> &baseline = recorded[baseKey + column.key];
                if (values.empty() || baseline.empty() || bench::median(baseline) <= 0)
                    std::printf(" %15s", "-");
                else
                    std::printf(" %14.2fx", bench::median(values) / bench::median(baseline));
            }
            std::printf("\n");
        }
        std::fflush(stdout);
    }
    std::printf("load after: %s\n", qPrintable(bench::loadAverageLine()));
    return 0;
}
