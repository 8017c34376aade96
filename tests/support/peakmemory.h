#pragma once

#include <QByteArray>
#include <QFile>
#include <QtGlobal>

#include <algorithm>

namespace quorlin::test {

// Resident memory of this process from /proc/self/status, for tests of memory faults. Linux only.

// The value of a "VmXXX:  1234 kB" line in bytes, or -1 when it cannot be read.
inline qint64 procStatusBytes(const QByteArray &key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (!line.startsWith(key + ':'))
            continue;
        bool ok = false;
        const qint64 kib = line.mid(key.size() + 1).trimmed().split(' ').value(0).toLongLong(&ok);
        return ok ? kib * 1024 : -1;
    }
    return -1;
}

// Measures how far the peak resident size rises above the resident size at construction. The
// peak is reset first ("5" to /proc/self/clear_refs), so cases run earlier in the same process
// cannot hide a rise; where the reset is refused, the old peak is the baseline instead.
class PeakMemoryProbe {
public:
    PeakMemoryProbe()
    {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        const bool reset = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
        clear.close();
        m_baseline = procStatusBytes(reset ? "VmRSS" : "VmHWM");
    }

    // Bytes the peak rose by since construction; -1 when /proc cannot be read. Always 0 in an
    // AddressSanitizer build, whose redzones, shadow and quarantine of freed blocks make the
    // resident size say nothing of the program's own use: the plain build checks the bounds.
    qint64 growth() const
    {
#if defined(__SANITIZE_ADDRESS__)
        return 0;
#else
        const qint64 peak = procStatusBytes("VmHWM");
        return peak < 0 || m_baseline < 0 ? -1 : std::max<qint64>(peak - m_baseline, 0);
#endif
    }

private:
    qint64 m_baseline = -1;
};

} // namespace quorlin::test
