#pragma once

#include <source_location>

namespace quorlin::platform {

// Keeps the GUI thread from waiting once the program's windows are up: a wait there freezes the
// window for as long as another program holds the database. In a build with the tests
// (BUILD_TESTING) or a debug build, the program arms this check when its first window is shown;
// from then on every wait that check() guards, made on the GUI thread without an Allowance
// alive on it, ends the program with a fatal log naming the wait, its caller and the stack. The
// user's build compiles it out (arm() does nothing, check() returns at once).
//
// Three kinds of wait are guarded: the database's (storage::GuiThreadStorage, which also names the
// waits that stay on the GUI thread on purpose), a serial store's (SerialStore's drain, cancel
// and waits), and any other work's: a future, a pool or a thread waited for through
// platform/workwaits.h (dropOrWaitFor among them), which is how the program waits for work.
//
// The waits let through on purpose, each under an Allowance where it waits:
//  - the quit's steps and the objects that go after the event loop (storage::GuiThreadStorage's
//    quitSaves): nothing is left to freeze, and each wait is bounded by the quit's;
//  - erasing all local data (storage::GuiThreadStorage's erasingLocalData);
//  - the destructors of the objects that live as long as the program, which end only at the
//    quit having told their work to stop (waitForPoolAtExit);
//  - a window's own palette index, which only a window without the window manager's (a test's)
//    has: its build is told to stop and its read interrupted before the wait.
//
// Threads: check() and Allowance any thread; arm() and disarm() the GUI thread.
class GuiThreadCheck {
public:
    // What the GUI thread waited on, for the fatal log.
    enum class Wait { storage, store, work };

    // Lets the calling thread wait while it lives; nested ones are fine.
    class Allowance {
    public:
        Allowance();
        ~Allowance();
        Allowance(const Allowance &) = delete;
        Allowance &operator=(const Allowance &) = delete;
    };

    // From now on the calling thread (the GUI thread) must not wait. A no-op in the user's build.
    static void arm();
    // Lifts the check (tests, between cases).
    static void disarm();
    // Whether the check is armed now (always false in the user's build).
    static bool isArmed();

    // Fails with a fatal log when armed, called on the armed thread, and no Allowance lives on
    // it; returns at once otherwise. what names the call ("SerialStore::close"), where its caller.
    static void check(Wait wait, const char *what, const std::source_location &where);
};

} // namespace quorlin::platform
