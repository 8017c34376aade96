#pragma once

// The machine's load, which the model benchmarks report beside their times: other work on a
// shared machine slows the models.

#include <QFile>

#include <csignal>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

// Other programs that want the processors: as many child processes as asked, each spinning on
// one processor until the object goes (the benchmark's own competing load).
class CompetingLoad {
public:
    explicit CompetingLoad(int processes)
    {
        for (int i = 0; i < processes; ++i) {
            const pid_t child = ::fork();
            if (child == 0) {
                // Only arithmetic here: the child of a threaded process may call nothing unsafe.
                volatile unsigned long spin = 0;
                for (;;)
                    spin = spin + 1;
            }
            if (child > 0)
                m_children.push_back(child);
        }
    }
    ~CompetingLoad()
    {
        for (const pid_t child : m_children)
            ::kill(child, SIGKILL);
        for (const pid_t child : m_children)
            ::waitpid(child, nullptr, 0);
    }
    CompetingLoad(const CompetingLoad &) = delete;
    CompetingLoad &operator=(const CompetingLoad &) = delete;

    int processes() const { return int(m_children.size()); }

private:
    std::vector<pid_t> m_children;
};

} // namespace quorlin::bench
