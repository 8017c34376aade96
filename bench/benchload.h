#pragma once

// The machine's load, which the model benchmarks report beside their times: other work on a
// shared machine slows the models.

#include <QFile>

namespace quorlin::bench {

// The first number of /proc/loadavg: runnable tasks averaged over the last minute; -1 when it
// cannot be read.
inline double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return file.readAll().split(' ').value(0).toDouble();
}

// The whole line of /proc/loadavg (the 1-, 5- and 15-minute averages and the task counts), for
// a report printed before and after a run; empty when it cannot be read.
inline QString loadAverageLine()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed() : QString();
}

} // namespace quorlin::bench
