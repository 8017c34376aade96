#pragma once

#include "services/cancellationtoken.h"
#include "services/diagnosticsource.h"

#include <QDateTime>
#include <QJsonValue>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <functional>
#include <memory>

namespace quorlin::services {

// Keeps the application's diagnostic reports (crashes, hangs, CPU and disk-write exceptions) as
// JSON files in the outbox "diagnostics-outbox" of the support folder, at most 50, without the
// fields that may hold personal text, and sends them to the backend's
// "functions/v1/diagnostics-report", one file per request, oldest first. On unless the user turns
// it off ("diagnostics.sendReports"); turning it off deletes the outbox. Silent: nothing is
// logged or shown, and every file failure is ignored.
//
// At launch the application shell subscribes the shared reporter to a CrashMarkerSource (which
// files the crash of an earlier run, if any) and then calls sendPendingInBackground().
//
// Outbox file names are "<13-digit milliseconds since 1970>-<upper-case UUID>.json", so name
// order is the order of writing.
//
// Threads: any thread. Deliveries are stored on the delivering thread; send passes run one at a
// time on the reporter's own worker, so a report never goes out twice from overlapping passes.
class DiagnosticsReporter {
public:
    enum class Kind { crash, hang, cpu, diskWrite };
    // "crash", "hang", "cpu", "disk_write".
    static QString kindName(Kind kind);

    enum class UploadOutcome { sent, rejected, retryLater };

    static constexpr int maxOutboxFiles = 50;
    static inline const QSet<QString> redactedKeys{
        QStringLiteral("arguments"), QStringLiteral("composedMessage"),
        QStringLiteral("regionFormat")};

    using MillisecondClock = std::function<qint64()>;

    // now gives the milliseconds since 1970 that name each outbox file; tests pass their own.
    explicit DiagnosticsReporter(QString outboxFolder,
                                 MillisecondClock now = &QDateTime::currentMSecsSinceEpoch);
    // Cancels an upload in flight and waits for the running pass.
    ~DiagnosticsReporter();
    DiagnosticsReporter(const DiagnosticsReporter &) = delete;
    DiagnosticsReporter &operator=(const DiagnosticsReporter &) = delete;

    // The program's reporter: supportFolder's "diagnostics-outbox" (the support folder of the
    // data locations). Start-up makes it once and hands it on.
    static std::unique_ptr<DiagnosticsReporter> inSupportFolder(const QString &supportFolder);

    // "diagnostics.sendReports"; true when absent or not a boolean.
    static bool isEnabled();
    // Stores the switch; turning it off deletes this reporter's outbox.
    void setEnabled(bool enabled);
    static void removeOutbox(const QString &folder);

    QString outboxFolder() const { return m_folder; }

    // Takes the source's deliveries from now on (handlePayloads).
    void subscribe(DiagnosticSource &source);
    // When enabled: stores every diagnostic (per payload: crashes, hangs, CPU exceptions, then
    // disk-write exceptions) and starts a send pass in the background. Otherwise drops them.
    void handlePayloads(const QList<DiagnosticPayload> &payloads);
    // Writes one report file; a diagnostic whose JSON is not an object is dropped.
    void store(const Diagnostic &diagnostic, Kind kind);
    // The value without any object entry whose key is redacted, at every depth.
    static QJsonValue sanitize(const QJsonValue &value);
    // Writes the bytes as a new outbox file and deletes the oldest files beyond 50.
    void writeToOutbox(const QByteArray &report);
    // The outbox's "*.json" entries (full paths) in ascending name order.
    static QStringList outboxFiles(const QString &folder);

    // Starts sendPending() on the reporter's worker and returns at once.
    void sendPendingInBackground();
    // Waits until no pass runs or waits to run.
    void waitForPasses();
    // One pass when enabled and not under tests; blocks until it is over.
    void sendPending();
    // One pass without the switch and test checks (tests call it directly): sends each file,
    // oldest first, deleting it when it was sent, refused (4xx) or unreadable, and stopping at
    // the first that must be retried (a 5xx, another status, or no answer).
    void runSendPass();
    UploadOutcome upload(const QByteArray &report);

private:
    const QString m_folder;
    const MillisecondClock m_now;
    CancellationToken m_uploadToken;
    QThreadPool m_passes;
};

} // namespace quorlin::services
