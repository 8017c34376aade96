#pragma once

// The machine's load, which the model benchmarks report beside their times: other work on a
// shared machine slows the models.

#include <QFile>

#include <csignal>
#include <spawn.h>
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

// Other programs that want the processors: as many processes as asked, each spinning on one
// processor until the object goes (the benchmark's own competing load). They are programs of
// their own (a shell's empty loop), not forks of the benchmark: a fork shares the benchmark's
// pages copy-on-write, so every page the measured work then writes would first be copied (a
// fault and a copy per page, thousands per model run), a cost no unrelated busy program causes.
// posix_spawn starts them without copying the benchmark's page tables.
class CompetingLoad {
public:
    explicit CompetingLoad(int processes)
    {
        char shell[] = "sh";
        char command[] = "-c";
        char loop[] = "while :; do :; done";
        char *const arguments[] = {shell, command, loop, nullptr};
        for (int i = 0; i < processes; ++i) {
            pid_t child = 0;
            if (::posix_spawn(&child, "/bin/sh", nullptr, nullptr, arguments, environ) == 0)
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
