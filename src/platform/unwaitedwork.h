#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

namespace quorlin::platform {

// Work that cannot be stopped part-way and that a quit does not wait for, such as preparing a
// model inside LibTorch: it runs on a thread of its own, holds what it uses itself, and writes
// its result whole or not at all. One object counts one such work as running for its lifetime.
//
// While any runs, the process cannot end the ordinary way: the destructors of static objects
// (LibTorch's among them) would run under it. endProcess() then ends it at once instead.
//
// Threads: any thread.
class UnwaitedWork {
public:
    UnwaitedWork();
    ~UnwaitedWork();
    UnwaitedWork(const UnwaitedWork &) = delete;
    UnwaitedWork &operator=(const UnwaitedWork &) = delete;

    // Whether any such work runs now.
    static bool anyRunning();

    // Blocks until none runs. For test programs, whose exit must not cut a piece short.
    static void waitForAll();

    // Returns status when none runs, for main() to return. Otherwise flushes the standard
    // output and error (no other stream: the work may hold one's lock) and ends the process with
    // status at once, skipping the static destructors; call it only once every object of the
    // program's own is gone.
    static int endProcess(int status);
};

// How often runUnlessGivenUp() asks whether to give up.
inline constexpr std::chrono::milliseconds givingUpPoll{20};

// Runs work on a thread of its own, counted as unwaited work, and waits for its result until
// givenUp() turns true (asked at once and then every givingUpPoll); work's result, or none when
// it was given up. For a call into a library that cannot be stopped part-way (a PDF page, a line
// of text recognition), whose caller must be free to go: a quit does not wait for it.
//
// Work given up runs on to its end unwaited and its result is dropped there, before it counts as
// ended. So work owns everything it uses (captured by value) and stores nothing anywhere: by then
// the program may have closed its database and be gone. Any thread.
template <typename Work>
auto runUnlessGivenUp(Work work, const std::function<bool()> &givenUp)
    -> std::optional<std::invoke_result_t<Work &>>
{
    using Value = std::invoke_result_t<Work &>;
    struct Outcome {
        std::mutex mutex;
        std::condition_variable ended;
        std::optional<Value> value; // guarded by mutex
        bool done = false;          // guarded by mutex
        bool abandoned = false;     // guarded by mutex
    };
    const auto outcome = std::make_shared<Outcome>();
    std::thread([outcome, held = std::optional<Work>(std::move(work)),
                 counted = std::make_unique<UnwaitedWork>()]() mutable {
        std::optional<Value> value(std::in_place, (*held)());
        {
            const std::lock_guard lock(outcome->mutex);
            if (!outcome->abandoned)
                outcome->value.emplace(std::move(*value));
            outcome->done = true;
        }
        outcome->ended.notify_all();
        // What the work held goes on this thread before it counts as ended: the process may end
        // right then.
        value.reset();
        held.reset();
        counted.reset();
    }).detach();
    for (;;) {
        // Asked without the lock: whatever it looks at, the work's end is never held up by it.
        const bool giveUp = givenUp();
        std::unique_lock lock(outcome->mutex);
        if (outcome->done)
            return std::move(outcome->value);
        if (giveUp) {
            outcome->abandoned = true;
            return std::nullopt;
        }
        outcome->ended.wait_for(lock, givingUpPoll, [&outcome] { return outcome->done; });
    }
}

} // namespace quorlin::platform
