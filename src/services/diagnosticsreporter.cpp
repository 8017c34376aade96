/*
 * Turns diagnostics into redacted JSON files in an outbox folder and uploads them from there, so
 * that a report which can't be delivered waits on disk for another pass. handlePayloads stores
 * what it is given and then queues a pass on a pool; the pass takes the files oldest first and
 * deletes those that are dealt with. The folder itself is the queue, so a pass also picks up files
 * left by earlier runs. The user's switch is tested before storing and again when a pass starts.
 */
#include "services/diagnosticsreporter.h"

#include "platform/settings.h"
#include "platform/testguard.h"
#include "platform/workwaits.h"
#include "services/backendconfig.h"
#include "services/reportupload.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QUuid>

#include <algorithm>
#include <memory>
#include <mutex>

namespace quorlin::services {

namespace {

const QString enabledKey = QStringLiteral("diagnostics.sendReports");

} // namespace

QString DiagnosticsReporter::kindName(Kind kind)
{
    switch (kind) {
    case Kind::crash: return QStringLiteral("crash");
    case Kind::hang: return QStringLiteral("hang");
    case Kind::cpu: return QStringLiteral("cpu");
    case Kind::diskWrite: return QStringLiteral("disk_write");
    }
    // Reached only by a value outside the enumeration; the switch has no default, so compilers can
    // warn about a new kind without a name.
    return QString();
}

DiagnosticsReporter::DiagnosticsReporter(QString outboxFolder, MillisecondClock now)
    : m_folder(std::move(outboxFolder)), m_now(std::move(now))
{
    // One thread means that queued passes run one after another, so two of them never upload the
    // same file at the same time.
    m_passes.setMaxThreadCount(1);
}

DiagnosticsReporter::~DiagnosticsReporter()
{
    // The order matters: cancelling lets a running upload end early, clear() drops passes that
    // have not started, and only then is the wait short. Passes use this object's members, so none
    // may outlive it.
    m_uploadToken.cancel();
    m_passes.clear();
    platform::waitForPoolAtExit(m_passes);
}

std::unique_ptr<DiagnosticsReporter> DiagnosticsReporter::inSupportFolder(const QString &supportFolder)
{
    return std::make_unique<DiagnosticsReporter>(
        QDir(supportFolder).filePath(QStringLiteral("diagnostics-outbox")));
}

bool DiagnosticsReporter::isEnabled()
{
    return isReportSwitchOn(enabledKey);
}

void DiagnosticsReporter::setEnabled(bool enabled)
{
    platform::Settings::setValue(enabledKey, enabled);
    // Switching off also discards the reports still waiting, so they are not sent if the switch is
    // turned on again later.
    if (!enabled)
        removeOutbox(outboxFolder());
}

void DiagnosticsReporter::removeOutbox(const QString &folder)
{
    // Deletes everything in the folder, not just the .json files, so the folder must be used for
    // the outbox alone.
    QDir(folder).removeRecursively();
}

void DiagnosticsReporter::subscribe(DiagnosticSource &source)
{
    // The callback captures this: the source must not deliver after the reporter is destroyed. A
    // source may also deliver before subscribe returns, as CrashMarkerSource does.
    source.subscribe([this](const QList<DiagnosticPayload> &payloads) { handlePayloads(payloads); });
}

void DiagnosticsReporter::handlePayloads(const QList<DiagnosticPayload> &payloads)
{
    if (!isEnabled())
        return;
    for (const DiagnosticPayload &payload : payloads) {
        for (const Diagnostic &diagnostic : payload.crashes)
            store(diagnostic, Kind::crash);
        for (const Diagnostic &diagnostic : payload.hangs)
            store(diagnostic, Kind::hang);
        for (const Diagnostic &diagnostic : payload.cpuExceptions)
            store(diagnostic, Kind::cpu);
        for (const Diagnostic &diagnostic : payload.diskWriteExceptions)
            store(diagnostic, Kind::diskWrite);
    }
    // Queued even when the payloads held nothing to store, which gives older files in the outbox
    // another try.
    sendPendingInBackground();
}

QJsonValue DiagnosticsReporter::sanitize(const QJsonValue &value)
{
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        QJsonObject kept;
        for (auto it = object.begin(); it != object.end(); ++it) {
            // A redacted key goes with everything below it, at any depth: if "k" is redacted,
            // {"a":[{"k":1,"b":2}]} becomes {"a":[{"b":2}]}. Keys are compared, values are not.
            if (!redactedKeys.contains(it.key()))
                kept.insert(it.key(), sanitize(it.value()));
        }
        return kept;
    }
    if (value.isArray()) {
        QJsonArray kept;
        for (const QJsonValue &element : value.toArray())
            kept.append(sanitize(element));
        return kept;
    }
    return value;
}

void DiagnosticsReporter::store(const Diagnostic &diagnostic, Kind kind)
{
    const QJsonDocument parsed = QJsonDocument::fromJson(diagnostic.json);
    // A diagnostic whose JSON is broken or is not an object is dropped without a file.
    if (!parsed.isObject())
        return;
    // QJsonObject keeps its keys sorted, so the stored text has sorted keys.
    const QJsonObject report{
        {QStringLiteral("kind"), kindName(kind)},
        {QStringLiteral("app_version"), diagnostic.appVersion},
        {QStringLiteral("build"), diagnostic.buildVersion},
        {QStringLiteral("os_version"), diagnostic.osVersion},
        {QStringLiteral("device"), diagnostic.deviceType},
        {QStringLiteral("payload"), sanitize(parsed.object())},
    };
    writeToOutbox(QJsonDocument(report).toJson(QJsonDocument::Compact));
}

void DiagnosticsReporter::writeToOutbox(const QByteArray &report)
{
    QDir().mkpath(m_folder);
    // The time is padded with zeros to 13 digits so that sorting by name is sorting by age: 5
    // becomes "0000000000005-". The UUID keeps two reports of the same millisecond apart.
    const QString name =
        QString::asprintf("%013lld-", static_cast<long long>(m_now()))
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".json");
    // QSaveFile puts the report under its final name only at commit(), so a pass running meanwhile
    // does not pick up a half-written file.
    QSaveFile file(QDir(m_folder).filePath(name));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(report);
        file.commit();
    }
    // Listed again after the write, so the new report counts towards the limit. The list is oldest
    // first: with two files too many, indexes 0 and 1 are removed.
    const QStringList files = outboxFiles(m_folder);
    for (qsizetype i = 0; i < files.size() - maxOutboxFiles; ++i)
        QFile::remove(files.at(i));
}

QStringList DiagnosticsReporter::outboxFiles(const QString &folder)
{
    const QDir dir(folder);
    // System lists dangling links too, so an unreadable entry is still found and cleared away.
    QStringList names =
        dir.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    names.removeIf([](const QString &name) { return QFileInfo(name).suffix() != QLatin1String("json"); });
    // Sorted explicitly because both the trimming and the upload order depend on oldest first.
    std::sort(names.begin(), names.end());
    QStringList paths;
    for (const QString &name : names)
        paths.append(dir.filePath(name));
    return paths;
}

void DiagnosticsReporter::sendPendingInBackground()
{
    m_passes.start([this] { sendPending(); });
}

void DiagnosticsReporter::waitForPasses()
{
    platform::waitForPool(m_passes);
}

void DiagnosticsReporter::sendPending()
{
    // Tested on the pool thread, since the switch may have been turned off after the pass was
    // queued.
    if (!isEnabled() || isRunningTests())
        return;
    runSendPass();
}

void DiagnosticsReporter::runSendPass()
{
    for (const QString &path : outboxFiles(m_folder)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            // An entry that can't be opened is dropped, so that it does not hold a place in the
            // outbox.
            QFile::remove(path);
            continue;
        }
        const QByteArray report = file.readAll();
        file.close();
        // Ends the whole pass: this file and the newer ones stay for a later one, instead of each
        // failing in turn while the server can't be reached.
        if (upload(report) == UploadOutcome::retryLater)
            return;
        // Reached for sent and rejected reports alike; a refused report would otherwise block
        // those behind it.
        QFile::remove(path);
    }
}

DiagnosticsReporter::UploadOutcome DiagnosticsReporter::upload(const QByteArray &report)
{
    const std::optional<int> status =
        postReport(backendpaths::diagnosticsReport, report, m_uploadToken);
    // For example, 204 is sent and 404 is rejected, and both delete the file. 503, or no status at
    // all because the request failed or was cancelled, means retryLater and keeps it.
    if (status && *status >= 200 && *status <= 299)
        return UploadOutcome::sent;
    if (status && *status >= 400 && *status <= 499)
        return UploadOutcome::rejected;
    return UploadOutcome::retryLater;
}

} // namespace quorlin::services
