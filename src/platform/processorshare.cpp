/*
 * Reads the processor limit and the load from the Linux scheduler and /proc, and sets an
 * environment default for OpenMP's waiting.
 */
#include "platform/processorshare.h"

#include <QFile>
#include <QThread>

#include <sched.h>
#include <stdlib.h>

namespace quorlin {

int allowedProcessorCount()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // Pid 0 asks for the calling thread's mask. The call fails when the kernel's mask does not fit
    // cpu_set_t; Qt's count serves then.
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        return std::max(1, CPU_COUNT(&allowed));
    return std::max(1, QThread::idealThreadCount());
}

int runnableTaskCount()
{
    // "0.52 0.58 0.59 3/467 12345": the fourth field is running/existing tasks. /proc files
    // report no size, so the file is read whole.
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // With fewer than four fields value(3) is empty, so toInt fails and the result is -1; "3/467"
    // gives 3.
    const QByteArray tasks = file.readAll().split(' ').value(3);
    bool isNumber = false;
    const int running = tasks.left(tasks.indexOf('/')).toInt(&isNumber);
    return isNumber && running >= 0 ? running : -1;
}

void preferPassiveThreadWaiting()
{
    if (!qEnvironmentVariableIsSet("OMP_WAIT_POLICY") && !qEnvironmentVariableIsSet("GOMP_SPINCOUNT"))
        ::setenv("OMP_WAIT_POLICY", "PASSIVE", 0);
}

} // namespace quorlin
