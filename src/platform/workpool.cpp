#include "platform/workpool.h"

namespace quorlin::platform {

namespace {
// Destroyed at exit after waiting for what still runs, as Qt's own pool is.
Q_GLOBAL_STATIC(QThreadPool, programWorkPool)
} // namespace

QThreadPool &workPool()
{
    return *programWorkPool();
}

} // namespace quorlin::platform
