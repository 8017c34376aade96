#include "platform/threading.h"

#include <QCoreApplication>
#include <QThread>

namespace quorlin {

bool isGuiThread()
{
    const auto *app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

} // namespace quorlin
