/*
 * Prepares, starts, watches and ends the Quorlin program as a separate process, on behalf of the
 * process tests. Memos, a screenshot, settings or a signed-in session are put in place before the
 * start, because the program's own opening needs the database file to itself. While it runs, the
 * tests look at it from outside: through xdotool for its windows, /proc for its threads, and
 * reading connections for its database. Helpers that poll report a failed look as an empty or
 * absent result, so a caller can simply ask again.
 */
#include "programprocess.h"

#include "platform/credentialstore.h"
#include "storage/appdatabase.h"
#include "storage/databasequeue.h"
#include "storage/datalocations.h"

#include <QDateTime>
#include <QSettings>
#include <QTimeZone>
#include <QUuid>

#include <algorithm>
#include <optional>

#include <pthread.h>
#include <sched.h>

namespace quorlin::app {

// Shows the program's windows on the X server at display (":N"), or headless when it is empty.
void setScreen(QProcessEnvironment &environment, const QString &display)
{
    if (display.isEmpty()) {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return;
    }
    // Named outright, so that a platform plugin set in the inherited environment does not decide
    // where the windows go.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), display);
}

// On the data root at root, with the backends at backendUrl and the model manifest at
// manifestUrl, headless unless a display is given; makes the private runtime folder.
QProcessEnvironment programEnvironment(const QString &root, const QString &backendUrl, const QString &manifestUrl,
                                       const QString &display)
{
    const QString runtime = QDir(root).filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    // mkpath leaves the permissions to the umask, while a runtime folder under XDG_RUNTIME_DIR is
    // to be open to its owner alone (0700).
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    setScreen(environment, display);
    // insert replaces an inherited variable of the same name, so these values win over whatever
    // the test session had set.
    environment.insert(QStringLiteral("QUORLIN_DATA_ROOT"), root);
    environment.insert(QStringLiteral("QUORLIN_MODELS_DIR"), QDir(root).filePath(QStringLiteral("models")));
    environment.insert(QStringLiteral("QUORLIN_MODEL_MANIFEST_URL"), manifestUrl);
    environment.insert(QStringLiteral("QUORLIN_BACKEND_URL"), backendUrl);
    environment.insert(QStringLiteral("QUORLIN_OPENAI_BASE_URL"), backendUrl);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    return environment;
}

// Ends the running program with SIGTERM; true when it ended cleanly.
bool endsCleanly(QProcess &program, QByteArray &output)
{
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    const bool finished = program.waitForFinished(60000);
    // Read after the wait, so the lines written during the quit are included; appended, so what
    // the caller read earlier stays.
    output += program.readAll();
    // The exit code means something only after a normal exit, hence the check of the status before
    // it.
    return finished && program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0;
}

namespace {

// xdotool's output lines, without empty ones; none when it failed.
std::optional<QList<QByteArray>> xdotoolLines(const QString &display, const QStringList &arguments)
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral("xdotool"), arguments);
    // The wait also returns false when xdotool could not be started, so a missing tool and a
    // failing one give the same answer.
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return std::nullopt;
    // Output ends with a newline, so "123\n" splits into "123" and an empty piece, which is
    // dropped below.
    QList<QByteArray> lines = tool.readAllStandardOutput().split('\n');
    for (QByteArray &line : lines)
        line = line.trimmed();
    lines.removeAll(QByteArray());
    return lines;
}

} // namespace

bool xdotool(const QString &display, const QStringList &arguments, QByteArray *answer)
{
    const auto lines = xdotoolLines(display, arguments);
    if (!lines)
        return false;
    // value(0) is an empty array when there are no lines, so a success without output empties
    // answer; after a failure answer keeps what it held.
    if (answer)
        *answer = lines->value(0);
    return true;
}

// Runs the search once and then xdotool once more for each window found, so the list is not a
// snapshot of one moment. A failed search counts as no windows, which lets focusMainWindow poll
// until one shows.
QList<WindowSize> windowSizes(const QString &display, const QStringList &search)
{
    QList<WindowSize> sizes;
    for (const QByteArray &window : xdotoolLines(display, search).value_or(QList<QByteArray>())) {
        // A window gone since the search has no geometry.
        const auto geometry = xdotoolLines(display, {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"),
                                                     QString::fromLatin1(window)});
        if (!geometry)
            continue;
        WindowSize size{window};
        // The --shell form writes one NAME=value per line: "WIDTH=1400" loses its first 6
        // characters and gives 1400. A size whose line is absent stays 0.
        for (const QByteArray &line : *geometry) {
            if (line.startsWith("WIDTH="))
                size.width = line.mid(6).toLongLong();
            else if (line.startsWith("HEIGHT="))
                size.height = line.mid(7).toLongLong();
        }
        sizes.append(size);
    }
    return sizes;
}

QByteArray largestWindow(const QString &display, const QStringList &search)
{
    const QList<WindowSize> sizes = windowSizes(display, search);
    // Compares areas: 1400x900 (1,260,000) wins over a 300x80 popup (24,000). Among equals the
    // first found is taken.
    const auto largest = std::max_element(sizes.begin(), sizes.end(), [](const WindowSize &a, const WindowSize &b) {
        return a.width * a.height < b.width * b.height;
    });
    return largest == sizes.end() ? QByteArray() : largest->id;
}

// Follows QSettings' layout of an organization folder holding a file named after the application,
// below the folder startWithSettings passes as XDG_CONFIG_HOME.
QString settingsFile(const QString &config)
{
    return QDir(config).filePath(QStringLiteral("Quorlin/Quorlin.ini"));
}

// The base fixture prepares the folders and the closed port first. The session then goes into the
// credential store, which is given no data root, so removing the temporary folder is not relied on
// to clear it.
void SignedInProgramTest::SetUp()
{
    ProgramProcessTest::SetUp();
    const QByteArray session = R"({"accessToken": "a", "refreshToken": "r", "expiresAt": 4102444800,
                                   "userId": "u1", "email": "user@example.com"})";
    ASSERT_TRUE(platform::saveCredential(QString::fromUtf8(session), platform::credentials::sessionAccount));
}

// GoogleTest runs this even after a fatal failure in SetUp, so the session does not stay behind
// for the next test.
void SignedInProgramTest::TearDown()
{
    platform::deleteCredential(platform::credentials::sessionAccount);
}

std::unique_ptr<QProcess> SignedInProgramTest::startWithSettings(const QString &dataRoot)
{
    const QString config = configOf(dataRoot);
    // The temporary QSettings writes its file when destroyed at the end of this statement, so the
    // setting is on disk before the launch below.
    QSettings(settingsFile(config), QSettings::IniFormat).setValue(QStringLiteral("hasCompletedOnboarding"), true);
    QProcessEnvironment environment = environmentFor(dataRoot, display());
    // Points the program at the folder just written, and away from the settings of the user
    // running the tests.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    auto program = std::make_unique<QProcess>();
    program->setProcessEnvironment(environment);
    program->setProcessChannelMode(QProcess::MergedChannels);
    launch(*program, {});
    EXPECT_TRUE(program->waitForStarted(patienceMsecs));
    return program;
}

// count memos of about 250 characters each, stored in the database of dataRoot as the program
// keeps it, all processed; and when longNote is set, one more memo of that text in the state
// longNoteStatus (still pending unless told). Returns the id of that memo (empty without one).
QString placeMemos(const QString &dataRoot, const QString &models, int count, const QString &longNote,
                   storage::ProcessingStatus longNoteStatus)
{
    const auto locations = storage::DataLocations::underBase(dataRoot, models);
    EXPECT_TRUE(locations.ensureFolders().ok());
    auto opening = storage::AppDatabase::openDatabaseRecovering(locations);
    EXPECT_TRUE(opening.database);
    if (!opening.database)
        return {};
    const QDateTime start(QDate(2024, 1, 1), QTime(9, 0), QTimeZone::utc());
    // 29 characters repeated 9 times: 261.
    const QString text = QStringLiteral("회의에서 다음 분기 일정과 예산안을 함께 검토했다. ").repeated(9);
    QString noteId;
    EXPECT_TRUE(opening.database->dbQueue().write([&](storage::SqlConnection &db) {
        // The round at i == count is the long note's. With count 10, rounds 0 to 9 store the short
        // text and round 10 the long one; without a long note round 10 breaks off at once.
        for (int i = 0; i <= count; ++i) {
            if (i == count && longNote.isEmpty())
                break;
            storage::Source source;
            source.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
            source.type = storage::SourceType::note;
            source.title = QStringLiteral("메모 %1").arg(i);
            source.content = i == count ? longNote : text;
            // One minute apart, so the memos have distinct, rising times: number 0 at 09:00,
            // number 10 at 09:10.
            source.capturedAt = start.addSecs(qint64(i) * 60);
            source.createdAt = source.capturedAt;
            source.processingStatus = i == count ? longNoteStatus : storage::ProcessingStatus::completed;
            source.save(db);
            if (i == count)
                noteId = source.id;
        }
    }).ok());
    return noteId;
}

// Saves the image in the screenshots folder before the row that refers to it. The file name is
// fixed, so a data root holds one such image.
QString placeScreenshot(const QString &dataRoot, const QString &models, const QImage &image)
{
    const auto locations = storage::DataLocations::underBase(dataRoot, models);
    EXPECT_TRUE(locations.ensureFolders().ok());
    const QString file = QDir(locations.screenshotsDirectory()).filePath(QStringLiteral("screen.png"));
    EXPECT_TRUE(image.save(file)) << file.toStdString();
    auto opening = storage::AppDatabase::openDatabaseRecovering(locations);
    EXPECT_TRUE(opening.database);
    if (!opening.database)
        return {};
    storage::Source source;
    source.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    source.type = storage::SourceType::screenshot;
    source.title = QStringLiteral("화면");
    source.screenshotPath = locations.storedPath(file);
    source.capturedAt = QDateTime(QDate(2024, 1, 1), QTime(9, 0), QTimeZone::utc());
    source.createdAt = source.capturedAt;
    source.processingStatus = storage::ProcessingStatus::pending;
    EXPECT_TRUE(opening.database->dbQueue().write([&](storage::SqlConnection &db) { source.save(db); }).ok());
    return source.id;
}

// Walks down from the highest processor number and prepends, so the list comes out rising: with 0
// to 7 allowed and count 2 it meets 7, then 6, and gives "6,7". Fewer allowed than count gives
// them all; when none is found the answer is "0".
QString someAllowedCores(int count)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    QStringList cores;
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        // The last ones: a machine's first processors carry most of its other work.
        for (int core = CPU_SETSIZE - 1; core >= 0 && cores.size() < count; --core)
            if (CPU_ISSET(core, &allowed))
                cores.prepend(QString::number(core));
    }
    return cores.isEmpty() ? QStringLiteral("0") : cores.join(QLatin1Char(','));
}

BusyCores::BusyCores(const QString &cores)
{
    // Two on each: a load of twice the cores, as on the machines where quits were seen to hang.
    for (const QString &core : cores.split(QLatin1Char(',')) + cores.split(QLatin1Char(','))) {
        // core is copied because the loop variable is gone before the thread ends. The thread
        // reads m_stop through this, which works because m_stop is declared, and so initialized,
        // before m_loops.
        m_loops.emplace_back([this, core = core.toInt()] {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(core, &one);
            ::pthread_setaffinity_np(::pthread_self(), sizeof one, &one);
            // Relaxed order is enough: the flag hands over no other data, and the loop need only
            // see it change eventually.
            while (!m_stop.load(std::memory_order_relaxed)) {
            }
        });
    }
}

// The flag must be set before the joins, which would otherwise wait forever; and each thread must
// be joined, since destroying a joinable std::thread terminates the process.
BusyCores::~BusyCores()
{
    m_stop = true;
    for (std::thread &loop : m_loops)
        loop.join();
}

// Linux keeps at most 15 characters of a thread's name, so a longer one appears cut;
// "ProcessingQueue" just fits. A thread that ends between the listing and the opening of its file
// is left out.
QStringList threadNames(const QProcess &program)
{
    QStringList names;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(program.processId());
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("%1/%2/comm").arg(tasks, task));
        if (comm.open(QIODevice::ReadOnly))
            names.append(QString::fromUtf8(comm.readAll().trimmed()));
    }
    return names;
}

// The processing state of the memo id in dataRoot's database, read beside the running program.
QString processingStatus(const QString &dataRoot, const QString &id)
{
    // The models folder is left empty because only the database's path is taken from the
    // locations.
    const auto locations = storage::DataLocations::underBase(dataRoot, QString());
    auto connection = storage::SqlConnection::openForReading(locations.databaseFile());
    if (!connection)
        return {};
    try {
        return connection.value()
            ->queryValue(QStringLiteral("SELECT processing_status FROM source_state WHERE source_id = ?"), {id})
            .toString();
    } catch (const storage::DatabaseError &) {
        return {}; // busy while the program writes: asked again
    }
}

// Keeps two answers apart: an empty list means the query ran and found no rows, no value means it
// could not be read. A failure part-way drops the rows already gathered.
std::optional<QStringList> readColumn(const QString &dataRoot, const QString &sql)
{
    const auto locations = storage::DataLocations::underBase(dataRoot, QString());
    auto connection = storage::SqlConnection::openForReading(locations.databaseFile());
    if (!connection)
        return std::nullopt;
    QStringList texts;
    try {
        // A QVariantMap is ordered by key, so its first entry is the column whose name sorts
        // first; sql should select a single column.
        for (const QVariantMap &row : connection.value()->queryAll(sql))
            texts.append(row.constBegin()->toString());
    } catch (const storage::DatabaseError &) {
        return std::nullopt;
    }
    return texts;
}

} // namespace quorlin::app
