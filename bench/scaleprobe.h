#pragma once

// Reading the program's start-up probe file (platform/startupprobe.h) for bench_scale: lines
// "<stage> <nanoseconds>", the time from CLOCK_MONOTONIC except in "stall" lines (a duration).
// "away:<duration> <time>" lines carry how long the event loop stayed away in the stage's name.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <thread>

#include <ctime>

namespace quorlin::bench {

inline std::int64_t monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

struct ProbeLine {
    QByteArray stage;
    std::int64_t value = 0;
};

// The whole lines of the file, in the order they were written.
inline QList<ProbeLine> probeLines(const QString &probe)
{
    QList<ProbeLine> lines;
    QFile file(probe);
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2)
            lines.append({parts[0], parts[1].toLongLong()});
    }
    return lines;
}

// The first stage whose name starts with prefix, marked at or after since.
inline std::optional<std::int64_t> stageAfter(const QString &probe, const QByteArray &prefix, std::int64_t since)
{
    for (const ProbeLine &line : probeLines(probe))
        if (line.stage.startsWith(prefix) && line.value >= since)
            return line.value;
    return std::nullopt;
}

// The last line whose stage starts with any of the prefixes, marked at or after since.
inline std::optional<ProbeLine> lastLineAfter(const QString &probe, const QList<QByteArray> &prefixes,
                                              std::int64_t since)
{
    std::optional<ProbeLine> last;
    for (const ProbeLine &line : probeLines(probe))
        if (line.value >= since
            && std::any_of(prefixes.begin(), prefixes.end(), [&](const QByteArray &p) { return line.stage.startsWith(p); }))
            last = line;
    return last;
}

// The largest value of the lines of stage; none without such a line.
inline std::optional<std::int64_t> largestValue(const QString &probe, const QByteArray &stage)
{
    std::optional<std::int64_t> largest;
    for (const ProbeLine &line : probeLines(probe))
        if (line.stage == stage)
            largest = std::max<std::int64_t>(largest.value_or(0), line.value);
    return largest;
}

// The longest time the event loop stayed away among the returns between from and to, in ms;
// 0 when it never stayed away past the program's threshold (20 ms) then.
inline double longestAwayMs(const QString &probe, std::int64_t from, std::int64_t to)
{
    std::int64_t longest = 0;
    for (const ProbeLine &line : probeLines(probe)) {
        if (!line.stage.startsWith("away:") || line.value < from)
            continue;
        const std::int64_t away = line.stage.mid(5).toLongLong();
        // An absence that began before to and came back after it still counts up to to.
        if (line.value - away <= to)
            longest = std::max(longest, std::min(line.value, to) - std::max(line.value - away, from));
    }
    return double(longest) / 1e6;
}

// Waits up to timeout for the stage; its time, or none.
inline std::optional<std::int64_t> waitForStage(const QString &probe, const QByteArray &prefix, std::int64_t since,
                                                std::chrono::seconds timeout = std::chrono::seconds(300))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (const auto at = stageAfter(probe, prefix, since))
            return at;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return std::nullopt;
}

} // namespace quorlin::bench
