#pragma once

#include <optional>

namespace quorlin::platform {

// Who waits for the work a thread does now, for the resources the threads share (the database
// queue lets a waiting call of a higher priority in first):
//   interactive  the GUI thread: the window is frozen while it waits
//   normal       a worker doing what the user asked for (a list read, a search)
//   background   work nobody waits for (start-up housekeeping, index builds, recoveries, the
//                processing queue)
enum class WorkPriority { interactive, normal, background };

// The calling thread's priority: the one its innermost WorkPriorityScope set, else background on a
// thread that entered it for good (enterBackground()), else interactive on the GUI thread and
// normal on any other. Any thread.
WorkPriority currentWorkPriority();

// Sets the calling thread's priority for the scope's lifetime, restoring the one before.
class WorkPriorityScope {
public:
    explicit WorkPriorityScope(WorkPriority priority);
    ~WorkPriorityScope();
    WorkPriorityScope(const WorkPriorityScope &) = delete;
    WorkPriorityScope &operator=(const WorkPriorityScope &) = delete;

private:
    std::optional<WorkPriority> m_before;
};

// Makes the calling thread a background thread for the rest of its life: its priority is
// background, and the system gives it a processor only after the program's other threads (a
// raised nice value, which an unprivileged process cannot lower again). For threads that do
// nothing else: the background pool's, the processing queue's. Never on the GUI thread.
void enterBackground();

} // namespace quorlin::platform
