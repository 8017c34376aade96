#include "platform/workpriority.h"

#include "platform/log.h"
#include "platform/threading.h"

#include <cerrno>
#include <cstring>
#include <utility>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quorlin::platform {

namespace {

thread_local std::optional<WorkPriority> scopedPriority;
thread_local bool inBackground = false;

// Above the default 0: the scheduler's weight then falls to about a tenth, so a busy background
// thread takes little from the GUI thread beside it yet has every processor nobody else wants.
constexpr int backgroundNice = 10;

} // namespace

WorkPriority currentWorkPriority()
{
    if (scopedPriority)
        return *scopedPriority;
    if (inBackground)
        return WorkPriority::background;
    return isGuiThread() ? WorkPriority::interactive : WorkPriority::normal;
}

WorkPriorityScope::WorkPriorityScope(WorkPriority priority) : m_before(scopedPriority)
{
    scopedPriority = priority;
}

WorkPriorityScope::~WorkPriorityScope()
{
    scopedPriority = m_before;
}

void enterBackground()
{
    Q_ASSERT(!isGuiThread());
    if (isGuiThread() || std::exchange(inBackground, true))
        return;
    // Linux keeps a nice value per thread: this one only, named by its thread id.
    const auto thread = static_cast<id_t>(syscall(SYS_gettid));
    const int current = getpriority(PRIO_PROCESS, thread);
    if (current < backgroundNice && setpriority(PRIO_PROCESS, thread, backgroundNice) != 0)
        logInfo(QStringLiteral("Background thread keeps its priority: ") + QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace quorlin::platform
