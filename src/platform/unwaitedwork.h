#pragma once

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

} // namespace quorlin::platform
