#include "platform/testguard.h"

#include <QtGlobal>

namespace quorlin {

bool isRunningTests()
{
    return qEnvironmentVariableIsSet("QUORLIN_TESTING");
}

} // namespace quorlin
