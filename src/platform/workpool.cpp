#include "platform/workpool.h"

#include <QThread>

#include <algorithm>

namespace quorlin::platform {

namespace {

// Qt names a pool's threads after the pool.
const QString backgroundThreadName = QStringLiteral("Quorlin background");

class BackgroundPool : public QThreadPool {
public:
    BackgroundPool() { setObjectName(backgroundThreadName); }
};

// Its work mostly waits for the database or the disk, and one long task (the check of every
// page at start-up) must not leave a list read waiting for a thread on a machine with two
// processors: a few threads more than processors.
constexpr int fewestWorkThreads = 4;

class WorkPool : public QThreadPool {
public:
    WorkPool() { setMaxThreadCount(std::max(fewestWorkThreads, maxThreadCount())); }
};

// Destroyed at exit after waiting for what still runs, as Qt's own pool is.
Q_GLOBAL_STATIC(WorkPool, programWorkPool)
Q_GLOBAL_STATIC(BackgroundPool, programBackgroundPool)

} // namespace

QThreadPool &workPool()
{
    return *programWorkPool();
}

QThreadPool &backgroundPool()
{
    return *programBackgroundPool();
}

void enterBackgroundOnPoolThread()
{
    if (QThread::currentThread()->objectName() == backgroundThreadName)
        enterBackground();
}

} // namespace quorlin::platform
