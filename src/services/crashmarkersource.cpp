/*
 * Records a fatal signal in a small text file and turns that file into a crash diagnostic on a
 * later run. installHandler does the work that needs memory or formatting while the process is
 * healthy, filling static buffers that onFatalSignal merely writes out. The file holds one
 * key=value pair per line, and takeMarker reads it back, so the keys on both sides must stay the
 * same. The buffers and saved signal actions belong to the process, not to an object: the latest
 * accepted path applies to all instances.
 */
#include "services/crashmarkersource.h"

#include "services/deviceinfo.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace quorlin::services {

namespace {

constexpr std::array fatalSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// What the handler writes, prepared beforehand: it may only use async-signal-safe calls, so it
// formats nothing but two integers.
char markerPath[4096];
// Not null-terminated: markerPrefixLength says how much of it is valid.
char markerPrefix[2048];
size_t markerPrefixLength = 0;
// Entry i is the action that fatalSignals[i] had before installation; removeHandler relies on the
// same order.
std::array<struct sigaction, fatalSignals.size()> previousActions{};
bool handlerInstalled = false;
std::mutex installMutex; // guards the fields above against concurrent install/remove

void writeAll(int fd, const char *data, size_t length)
{
    // write() may take fewer bytes than asked: of 10 bytes with n = 4, the loop goes on with the
    // remaining 6. On an error it gives up, as a signal handler has nobody to report to, and the
    // marker stays short.
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n <= 0)
            return;
        data += n;
        length -= size_t(n);
    }
}

void writeNumberLine(int fd, const char *label, long long value)
{
    char digits[24];
    size_t count = 0;
    const bool negative = value < 0;
    // Subtracting in unsigned arithmetic also works for the smallest long long, whose negation
    // would overflow as a signed value.
    unsigned long long magnitude = negative ? 0ULL - (unsigned long long)value : value;
    // Digits come out lowest first: 305 is stored as 5, 0, 3 and written backwards below. The
    // do-while makes 0 print as "0", and 24 places are enough for the 20 digits of a 64-bit
    // number.
    do {
        digits[count++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0 && count < sizeof digits);
    writeAll(fd, label, strlen(label));
    if (negative)
        writeAll(fd, "-", 1);
    while (count > 0)
        writeAll(fd, &digits[--count], 1);
    writeAll(fd, "\n", 1);
}

void onFatalSignal(int signalNumber)
{
    // O_TRUNC replaces an older marker instead of adding to it, and 0600 keeps the file to its
    // owner. If the open fails, the signal is still raised again, so the process ends as it would
    // have without a marker.
    const int fd = ::open(markerPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        writeAll(fd, markerPrefix, markerPrefixLength);
        writeNumberLine(fd, "signal=", signalNumber);
        writeNumberLine(fd, "time=", (long long)::time(nullptr));
        ::close(fd);
    }
    // SA_RESETHAND restored the default action; SA_NODEFER lets it run now.
    ::raise(signalNumber);
}

// A value of the marker stays on its one line.
QByteArray markerValue(const QString &text)
{
    // A line break inside a value would start a new field: a device named "X\nsignal=9" must
    // become "X signal=9", or takeMarker would read a false signal line.
    QByteArray bytes = text.toUtf8();
    bytes.replace('\n', ' ');
    bytes.replace('\r', ' ');
    return bytes;
}

QString signalName(int signalNumber)
{
    switch (signalNumber) {
    case SIGSEGV: return QStringLiteral("SIGSEGV");
    case SIGBUS: return QStringLiteral("SIGBUS");
    case SIGFPE: return QStringLiteral("SIGFPE");
    case SIGILL: return QStringLiteral("SIGILL");
    case SIGABRT: return QStringLiteral("SIGABRT");
    default: return QString::number(signalNumber);
    }
}

} // namespace

CrashMarkerSource::CrashMarkerSource(QString markerPath) : m_markerPath(std::move(markerPath)) {}

QString CrashMarkerSource::markerPathIn(const QString &supportFolder)
{
    return QDir(supportFolder).filePath(QStringLiteral("crash-marker"));
}

void CrashMarkerSource::installHandler(const QString &path)
{
    std::lock_guard lock(installMutex);
    const QByteArray encodedPath = QFile::encodeName(path);
    const QByteArray prefix = "app_version=" + markerValue(deviceinfo::appVersion()) + "\nbuild="
                              + markerValue(deviceinfo::buildVersion()) + "\nos_version="
                              + markerValue(deviceinfo::osVersion()) + "\ndevice="
                              + markerValue(deviceinfo::deviceModel()) + "\n";
    // The path needs room for its terminating zero, hence >=, while the prefix has a stored length
    // and may fill its buffer. If either is too long nothing changes, and an earlier installation
    // stays as it was.
    if (size_t(encodedPath.size()) >= sizeof markerPath || size_t(prefix.size()) > sizeof markerPrefix)
        return;
    memcpy(markerPath, encodedPath.constData(), size_t(encodedPath.size()) + 1);
    memcpy(markerPrefix, prefix.constData(), size_t(prefix.size()));
    markerPrefixLength = size_t(prefix.size());
    // A repeated call only replaces the path and prefix. Registering again would save
    // onFatalSignal itself as the previous action, and removeHandler could no longer restore the
    // original.
    if (handlerInstalled)
        return;
    struct sigaction action {};
    action.sa_handler = &onFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (size_t i = 0; i < fatalSignals.size(); ++i)
        sigaction(fatalSignals[i], &action, &previousActions[i]);
    handlerInstalled = true;
}

void CrashMarkerSource::removeHandler()
{
    std::lock_guard lock(installMutex);
    if (!handlerInstalled)
        return;
    for (size_t i = 0; i < fatalSignals.size(); ++i)
        sigaction(fatalSignals[i], &previousActions[i], nullptr);
    handlerInstalled = false;
}

std::optional<Diagnostic> CrashMarkerSource::takeMarker() const
{
    QFile file(m_markerPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> lines = file.read(64 * 1024).split('\n');
    file.close();
    // Removed before parsing, so a damaged marker is not met again at the next launch.
    QFile::remove(m_markerPath);

    QHash<QByteArray, QString> fields;
    for (const QByteArray &line : lines) {
        const qsizetype equals = line.indexOf('=');
        // Splits at the first "=", so a value may contain more of them. Empty lines, such as the
        // one after the final line break, have no "=" and are skipped.
        if (equals > 0)
            fields.insert(line.left(equals), QString::fromUtf8(line.mid(equals + 1)));
    }
    bool isNumber = false;
    // A missing field gives an empty string, which fails to convert just like text does, so a
    // marker cut off before its signal line yields no diagnostic.
    const int signalNumber = fields.value("signal").toInt(&isNumber);
    if (!isNumber)
        return std::nullopt;
    QJsonObject crash{
        {QStringLiteral("signal"), signalNumber},
        {QStringLiteral("signal_name"), signalName(signalNumber)},
    };
    bool hasTime = false;
    const qint64 seconds = fields.value("time").toLongLong(&hasTime);
    // The time is the last line written and may be missing; the crash is then reported without it.
    // A value of 0 would give "1970-01-01T00:00:00Z".
    if (hasTime)
        crash.insert(QStringLiteral("time"),
                     QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODate));

    Diagnostic diagnostic;
    // These come from the marker, not from the running program, which may have been updated since
    // the crash. "?" covers an absent key only; an empty value stays empty.
    diagnostic.appVersion = fields.value("app_version", QStringLiteral("?"));
    diagnostic.buildVersion = fields.value("build", QStringLiteral("?"));
    diagnostic.osVersion = fields.value("os_version", QStringLiteral("?"));
    diagnostic.deviceType = fields.value("device", QStringLiteral("?"));
    diagnostic.json = QJsonDocument(crash).toJson(QJsonDocument::Compact);
    return diagnostic;
}

void CrashMarkerSource::subscribe(Delivery deliver)
{
    // Installing first covers this run while the old marker is handled. It leaves the marker file
    // alone, so takeMarker still finds the earlier crash.
    installHandler(m_markerPath);
    if (const std::optional<Diagnostic> crash = takeMarker()) {
        DiagnosticPayload payload;
        payload.crashes.append(*crash);
        if (deliver)
            deliver({payload});
    }
}

} // namespace quorlin::services
