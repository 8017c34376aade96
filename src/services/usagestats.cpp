/*
 * Counts events into one JSON file per day and sends finished days from a background loop. A
 * recorded event travels from recorder() through the one-thread pool to recordGiven(), which
 * rewrites today's file; the loop thread goes through uploadPending() to attemptUpload(), which
 * prunes, builds the batch, posts it and removes what was answered. m_filesMutex covers the files
 * and m_loopMutex the loop's start and stop; the two are never held together. Methods ending in
 * Locked expect the caller to hold m_filesMutex, which is not recursive.
 */
#include "services/usagestats.h"

#include "platform/settings.h"
#include "platform/testguard.h"
#include "platform/workwaits.h"
#include "services/backendconfig.h"
#include "services/deviceinfo.h"
#include "services/reportupload.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QUuid>

#include <algorithm>
#include <memory>
#include <mutex>
#include <cmath>
#include <ctime>

namespace quorlin::services {

namespace {

const QString enabledKey = QStringLiteral("usageStats.enabled");
const QString installIdKey = QStringLiteral("usageStats.installId");
// One more than daysPerUpload, so pruning leaves room for today's unfinished file beside a full
// batch of 31 past days.
constexpr int keptDayFiles = 32;
constexpr int daysPerUpload = 31;
constexpr qint64 firstUploadDelaySeconds = 30;
constexpr qint64 uploadIntervalSeconds = 6 * 60 * 60;

// A day file's counts: an object whose every value is a whole number. Anything else is empty.
QJsonObject decodeCounts(const QByteArray &bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return {};
    QJsonObject counts = document.object();
    // One bad value discards the whole file: {"question":3,"tab_new":1.5} decodes to no counts at
    // all, and the next event recorded that day then overwrites the file with its own count only.
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        const QJsonValue value = it.value();
        if (!value.isDouble() || std::trunc(value.toDouble()) != value.toDouble())
            return {};
    }
    return counts;
}

// Seconds on a clock that keeps counting while the machine sleeps, so "six hours later" means
// six hours of wall time even across a suspend.
qint64 bootSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return qint64(now.tv_sec);
}

} // namespace

// These names are the keys in the day files and in the upload, so changing one starts a separate
// counter beside the old. The switch has no default, which lets the compiler warn about an
// enumerator left out; a value outside the enum gives a null string.
QString UsageStats::eventName(Event event)
{
    switch (event) {
    case Event::appOpen: return QStringLiteral("app_open");
    case Event::memoNote: return QStringLiteral("memo_note");
    case Event::memoQuote: return QStringLiteral("memo_quote");
    case Event::memoScreenshot: return QStringLiteral("memo_screenshot");
    case Event::memoImport: return QStringLiteral("memo_import");
    case Event::processFailed: return QStringLiteral("process_failed");
    case Event::question: return QStringLiteral("question");
    case Event::answerNoSource: return QStringLiteral("answer_no_source");
    case Event::sourceOpenBeside: return QStringLiteral("source_open_beside");
    case Event::wikiOrganize: return QStringLiteral("wiki_organize");
    case Event::wikiCreated: return QStringLiteral("wiki_created");
    case Event::wikiDropMemo: return QStringLiteral("wiki_drop_memo");
    case Event::wikiOpen: return QStringLiteral("wiki_open");
    case Event::wikiMap: return QStringLiteral("wiki_map");
    case Event::paletteOpen: return QStringLiteral("palette_open");
    case Event::navBack: return QStringLiteral("nav_back");
    case Event::navForward: return QStringLiteral("nav_forward");
    case Event::tabNew: return QStringLiteral("tab_new");
    case Event::splitOpen: return QStringLiteral("split_open");
    case Event::onboardingDone: return QStringLiteral("onboarding_done");
    }
    return QString();
}

UsageStats::UsageStats(QString folder, QTimeZone zone, Clock now)
    : m_folder(std::move(folder)), m_zone(std::move(zone)), m_now(std::move(now))
{
    // A single thread makes the queued writes run one after another, in the order they were handed
    // over.
    m_writer.setMaxThreadCount(1);
}

UsageStats::~UsageStats()
{
    // The queued writes capture this, so they are waited for while every member still exists.
    platform::waitForPoolAtExit(m_writer);
    {
        std::lock_guard lock(m_loopMutex);
        m_stopping = true;
    }
    m_uploadToken.cancel();
    m_loopWake.notify_all();
    // Joined without m_loopMutex, because sleepFor() needs that mutex to see m_stopping and
    // return. A std::thread destroyed while still joinable would terminate the program.
    if (m_loop.joinable())
        m_loop.join();
}

void UsageStats::stopWriting()
{
    {
        // Taking the mutex waits for a record in progress; later ones find the flag set when they
        // get the mutex.
        std::lock_guard lock(m_filesMutex);
        m_writingStopped = true;
    }
    {
        std::lock_guard lock(m_loopMutex);
        m_stopping = true;
    }
    m_uploadToken.cancel();
    m_loopWake.notify_all();
}

std::unique_ptr<UsageStats> UsageStats::inSupportFolder(const QString &supportFolder)
{
    return std::make_unique<UsageStats>(QDir(supportFolder).filePath(QStringLiteral("usage-stats")));
}

bool UsageStats::isEnabled()
{
    return isReportSwitchOn(enabledKey);
}

void UsageStats::setEnabled(bool enabled)
{
    // The order matters: switch off, then count, then delete. A queued write that gets the mutex
    // before clearAll() either sees the new count and drops itself, or writes a file that
    // clearAll() then deletes.
    platform::Settings::setValue(enabledKey, enabled);
    if (!enabled) {
        // Counted before the files go: a write handed over earlier and made after them would
        // bring its counts back, to be sent once the switch is on again.
        ++m_switchedOff;
        clearAll();
        platform::Settings::remove(installIdKey);
    }
}

std::function<void(UsageStats::Event)> UsageStats::recorder()
{
    return [this](Event event) {
        // Taken before the switch is read: the switch is stored off before the count grows, so
        // a write that still saw it on carries the count from before and is dropped.
        const std::uint64_t switchedOff = m_switchedOff.load();
        if (isEnabled() && !isRunningTests())
            m_writer.start([this, event, switchedOff] { recordGiven(event, 1, switchedOff); });
    };
}

void UsageStats::waitForRecorded()
{
    platform::waitForPool(m_writer);
}

QString UsageStats::dayKey(const QDateTime &instant) const
{
    const QDate date = instant.toTimeZone(m_zone).date();
    return QString::asprintf("%04d-%02d-%02d", date.year(), date.month(), date.day());
}

QString UsageStats::dayPath(const QString &key) const
{
    return QDir(m_folder).filePath(key + QStringLiteral(".json"));
}

QJsonObject UsageStats::readDayLocked(const QString &key) const
{
    QFile file(dayPath(key));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return decodeCounts(file.readAll());
}

void UsageStats::record(Event event, int count)
{
    // Without a switch-off count the write is never dropped for a switch turned off meanwhile;
    // only stopWriting() blocks it.
    recordGiven(event, count, std::nullopt);
}

void UsageStats::recordGiven(Event event, int count, std::optional<std::uint64_t> switchedOff)
{
    if (count < 1)
        return;
    std::lock_guard lock(m_filesMutex);
    // A switch-off that comes once this holds the files deletes what it writes: it waits for
    // them.
    if (m_writingStopped || (switchedOff && *switchedOff != m_switchedOff.load()))
        return;
    // The day is that of the write, not of the call: an event handed over just before midnight and
    // written just after it counts for the new day.
    const QString key = dayKey(m_now());
    QJsonObject counts = readDayLocked(key);
    const QString name = eventName(event);
    // A missing name reads as 0, so a first event stores 1, and {"question":3} plus one gives 4.
    counts.insert(name, qint64(counts.value(name).toDouble()) + count);
    // Repeated for each write, since clearAll() removes the folder itself.
    QDir().mkpath(m_folder);
    // QSaveFile replaces the old file only at commit(), so an interrupted write leaves the earlier
    // counts whole.
    QSaveFile file(dayPath(key));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(counts).toJson(QJsonDocument::Compact));
        file.commit();
    }
}

QStringList UsageStats::dayKeysLocked() const
{
    QStringList keys;
    const QStringList names =
        QDir(m_folder).entryList({QStringLiteral("*.json")}, QDir::Files | QDir::Hidden);
    // Drops the five characters of ".json", the reverse of dayPath().
    for (const QString &name : names)
        keys.append(name.chopped(5));
    return keys;
}

QMap<QString, QJsonObject> UsageStats::loadAllDays() const
{
    std::lock_guard lock(m_filesMutex);
    QMap<QString, QJsonObject> days;
    for (const QString &key : dayKeysLocked())
        days.insert(key, readDayLocked(key));
    return days;
}

void UsageStats::pruneOldDays()
{
    std::lock_guard lock(m_filesMutex);
    QStringList keys = dayKeysLocked();
    // Zero-padded keys sort as text in date order, so the oldest come first.
    std::sort(keys.begin(), keys.end());
    // The size is signed, so with fewer than 32 files the bound is negative and nothing goes; with
    // 35, the first three are removed.
    for (qsizetype i = 0; i < keys.size() - keptDayFiles; ++i)
        QFile::remove(dayPath(keys.at(i)));
}

void UsageStats::removeDays(const QStringList &dayKeys)
{
    std::lock_guard lock(m_filesMutex);
    for (const QString &key : dayKeys)
        QFile::remove(dayPath(key));
}

void UsageStats::clearAll()
{
    std::lock_guard lock(m_filesMutex);
    QDir(m_folder).removeRecursively();
}

QString UsageStats::installId()
{
    const QString stored = platform::Settings::value(installIdKey).toString();
    if (!stored.isEmpty())
        return stored;
    const QString made = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    platform::Settings::setValue(installIdKey, made);
    return made;
}

QJsonObject UsageStats::deviceInfo()
{
    return QJsonObject{
        {QStringLiteral("app_version"), deviceinfo::appVersion()},
        {QStringLiteral("build"), deviceinfo::buildVersion()},
        {QStringLiteral("os_version"), deviceinfo::osVersion()},
        {QStringLiteral("device"), deviceinfo::deviceModel()},
    };
}

std::optional<UsageStats::Batch> UsageStats::buildUploadBody(const QString &installId) const
{
    // Today is still being counted, so only smaller keys are taken. A file dated ahead, as after
    // the clock was set back, waits until its day has passed.
    const QString today = dayKey(m_now());
    const QMap<QString, QJsonObject> days = loadAllDays();
    QStringList pending;
    // QMap keeps its keys in ascending order, which for day keys is date order.
    for (auto it = days.cbegin(); it != days.cend(); ++it) {
        if (it.key() < today)
            pending.append(it.key());
    }
    if (pending.isEmpty())
        return std::nullopt;
    // The newest 31 go now; older ones wait for a later upload.
    if (pending.size() > daysPerUpload)
        pending = pending.mid(pending.size() - daysPerUpload);

    QJsonArray dayArray;
    for (const QString &key : pending)
        dayArray.append(QJsonObject{{QStringLiteral("counts"), days.value(key)},
                                    {QStringLiteral("day"), key}});
    QJsonObject body = deviceInfo();
    body.insert(QStringLiteral("install_id"), installId);
    body.insert(QStringLiteral("days"), dayArray);
    // QJsonObject keeps its keys sorted, so the text has sorted keys at every level.
    return Batch{QJsonDocument(body).toJson(QJsonDocument::Compact), pending};
}

void UsageStats::uploadPending()
{
    if (!isEnabled() || isRunningTests())
        return;
    attemptUpload();
}

void UsageStats::attemptUpload()
{
    // Pruning can leave 32 past days when today has no file yet; the batch then takes 31 and the
    // oldest stays for the next attempt.
    pruneOldDays();
    const QString id = installId();
    const std::optional<Batch> batch = buildUploadBody(id);
    if (!batch)
        return;
    const std::optional<int> status =
        postReport(backendpaths::usageReport, batch->body, m_uploadToken);
    // A 404 removes the days just as a 200 does, while a 503 or no answer leaves them for the next
    // round.
    if (status && *status >= 200 && *status <= 499)
        removeDays(batch->dayKeys);
}

void UsageStats::appDidLaunch()
{
    // Written on the calling thread, not through m_writer, so the file is done before the loop
    // starts.
    if (isEnabled() && !isRunningTests())
        record(Event::appOpen, 1);
    std::lock_guard lock(m_loopMutex);
    // A second call records another event but starts no second thread, and after stopWriting()
    // none starts at all.
    if (m_loop.joinable() || m_stopping)
        return;
    m_loop = std::thread([this] { runUploadLoop(); });
}

// Returns true once the time has passed and false as soon as m_stopping is set. The flag is
// checked under the mutex, so a notify cannot slip in between check and wait; a spurious wake only
// computes the remainder again.
bool UsageStats::sleepFor(qint64 seconds)
{
    const qint64 deadline = bootSeconds() + seconds;
    std::unique_lock lock(m_loopMutex);
    while (!m_stopping) {
        const qint64 remaining = deadline - bootSeconds();
        if (remaining <= 0)
            return true;
        // Short waits re-read the boot clock, which the steady clock of the wait does not follow
        // across a suspend.
        m_loopWake.wait_for(lock, std::chrono::seconds(std::min<qint64>(remaining, 60)));
    }
    return false;
}

void UsageStats::runUploadLoop()
{
    if (!sleepFor(firstUploadDelaySeconds))
        return;
    while (true) {
        // The switch is read anew on each round, so the loop keeps running while it is off. The
        // six hours count from the end of an attempt, not its start.
        uploadPending();
        if (!sleepFor(uploadIntervalSeconds))
            return;
    }
}

} // namespace quorlin::services
