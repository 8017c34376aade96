#pragma once

// What bench_scale reads of the program's process from /proc, and how it ends it.

#include "scaleprobe.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include <csignal>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorlin::bench {

// A "<name>: <n> kB" line of /proc/<pid>/status in MB; -1 when it cannot be read.
inline double statusMegabytes(pid_t pid, const QByteArray &name)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// Resident set size of pid in MB; -1 when it cannot be read.
inline double rssMegabytes(pid_t pid)
{
    return statusMegabytes(pid, "VmRSS");
}

// Starts the kernel's peak resident size (VmHWM) of pid again from its present size; false when
// the kernel refused.
inline bool resetPeakRss(pid_t pid)
{
    QFile file(QStringLiteral("/proc/%1/clear_refs").arg(pid));
    return file.open(QIODevice::WriteOnly) && file.write("5") == 1;
}

// Samples pid's resident size every 10 ms on a thread of its own while it lives; the largest
// sample, with the kernel's peak since resetPeakRss, is the peak of what ran meanwhile.
class RssPeakSampler {
public:
    explicit RssPeakSampler(pid_t pid) : m_pid(pid), m_reset(resetPeakRss(pid))
    {
        m_thread = std::thread([this] {
            while (!m_stop.load()) {
                const double rss = rssMegabytes(m_pid);
                double seen = m_largest.load();
                while (rss > seen && !m_largest.compare_exchange_weak(seen, rss)) {
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    ~RssPeakSampler() { stop(); }
    RssPeakSampler(const RssPeakSampler &) = delete;
    RssPeakSampler &operator=(const RssPeakSampler &) = delete;

    // The peak in MB: the kernel's own when it could be reset, never less than a sample.
    double stop()
    {
        if (m_thread.joinable()) {
            m_stop.store(true);
            m_thread.join();
        }
        const double high = m_reset ? statusMegabytes(m_pid, "VmHWM") : -1;
        return std::max(high, m_largest.load());
    }

private:
    pid_t m_pid;
    bool m_reset;
    std::atomic<bool> m_stop{false};
    std::atomic<double> m_largest{-1};
    std::thread m_thread;
};

// CPU ticks (user + system) the process has used; -1 when it cannot be read.
inline long cpuTicks(pid_t pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = file.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.value(11).toLong() + fields.value(12).toLong();
}

// How often pid's main thread (the GUI thread) has given up its processor to wait, which it does
// once per wake-up of its event loop; -1 when it cannot be read.
inline long mainThreadWaits(pid_t pid)
{
    QFile file(QStringLiteral("/proc/%1/task/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith("voluntary_ctxt_switches:"))
            return line.mid(line.indexOf(':') + 1).trimmed().toLong();
    return -1;
}

// Waits until pid used under 5 % of one core over a whole second (at most timeout); false when
// it never did.
inline bool waitUntilIdle(pid_t pid, std::chrono::seconds timeout = std::chrono::seconds(300))
{
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    long before = cpuTicks(pid);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const long now = cpuTicks(pid);
        if (now - before <= ticksPerSecond / 20)
            return true;
        before = now;
    }
    return false;
}

// SIGTERM → exit of pid in ms; none (the process killed) when it takes over 600 s.
inline std::optional<double> terminate(pid_t pid)
{
    const std::int64_t signalled = monotonicNanoseconds();
    ::kill(pid, SIGTERM);
    int status = 0;
    const auto exitDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(600);
    while (waitpid(pid, &status, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() > exitDeadline) {
            ::kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return double(monotonicNanoseconds() - signalled) / 1e6;
}

} // namespace quorlin::bench
