#pragma once

#include "platform/guithreadcheck.h"

#include <source_location>

namespace quorlin::storage {

// Keeps storage off the GUI thread. Once the program's windows are up, the GUI thread never waits
// on the database: a call that does freezes the window for as long as another program holds the
// file. In a build with the tests (BUILD_TESTING) or a debug build, the program arms this check
// when its first window is shown; from then on every DatabaseQueue call that can wait and every
// statement of a connection of the program's made on the GUI thread ends the program with a
// fatal log naming the call, its caller and the stack. The user's build compiles it out (arm()
// does nothing, check() returns at once).
//
// The calls that stay on the GUI thread on purpose are the Exception values below, each with its
// reason, and nothing else: an Allowance names one for its lifetime. The check is
// platform::GuiThreadCheck's, which also keeps the GUI thread from waiting on a serial store: an
// Allowance lets both through, and arming one arms the other.
//
// Threads: check() and Allowance any thread; arm() and disarm() the GUI thread.
class GuiThreadStorage {
public:
    // Every GUI-thread call that is let through, and why (the texts in the .cpp say it again).
    enum class Exception {
        // The quit's last saves (open pages, pending drafts): the event loop has ended, nothing
        // is left to freeze, and each save is bounded by the quit's wait (LockWaitDeadline).
        quitSaves,
        // Erasing all local data closes the database before its folders are emptied, so nothing
        // is written back; the program ends right after, and the user asked for it and waits.
        erasingLocalData,
    };

    // An Exception for the calling thread while it lives; nested ones are fine.
    class Allowance {
    public:
        explicit Allowance(Exception exception);
        ~Allowance();
        Allowance(const Allowance &) = delete;
        Allowance &operator=(const Allowance &) = delete;

    private:
        platform::GuiThreadCheck::Allowance m_allowance;
    };

    // From now on the calling thread (the GUI thread) must not call storage. Called once the
    // windows are up; a no-op in the user's build.
    static void arm();
    // Lifts the check (tests, between cases).
    static void disarm();
    // Whether the check is armed now (always false in the user's build).
    static bool isArmed();

    // Fails with a fatal log when armed, called on the armed thread, and no Allowance lives on
    // it; returns at once otherwise. what names the call ("DatabaseQueue::read"), where its caller.
    static void check(const char *what, const std::source_location &where = std::source_location::current());

    // The reason the exception is allowed, for the logs.
    static const char *reason(Exception exception);
};

} // namespace quorlin::storage
