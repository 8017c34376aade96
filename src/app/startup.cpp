#include "app/startup.h"

#include "platform/log.h"

namespace quorlin::app {

int prepareStartup()
{
    logInfo(QStringLiteral("Start-up finished"));
    return 0;
}

} // namespace quorlin::app
