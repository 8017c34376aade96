#include "workspace/usagerecorder.h"

namespace quorlin::workspace {

UsageRecorder sharedUsageRecorder()
{
    return [](services::UsageStats::Event event) { services::UsageStats::track(event); };
}

} // namespace quorlin::workspace
