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

} // namespace quorlin::bench
