#include "platform/workpool.h"

#include <QThread>

namespace quorlin::platform {

namespace {

// Qt names a pool's threads after the pool.
const QString backgroundThreadName = QStringLiteral("Quorlin background");

class BackgroundPool : public QThreadPool {
public:
    BackgroundPool() { setObjectName(backgroundThreadName); }
};

// Destroyed at exit after waiting for what still runs, as Qt's own pool is.
Q_GLOBAL_STATIC(QThreadPool, programWorkPool)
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
