#pragma once

#include <QObject>

#include <functional>

namespace quorlin::platform {

// The quit's steps, run in one written order (docs/architecture.md has them as a table with the
// reason for each place). Whoever has work to do at the quit adds it under its step; the steps
// run in the order of Step, and the work of one step in the order it was added. Work whose
// context is gone is dropped with it.
//
// A quit has two moments:
//  - asked: the application is asked to quit (the quit command, the desktop's session end, a
//    termination signal), while the windows are still up and before Qt closes them. Asked again
//    after a refusal, these steps run again;
//  - ended: the event loop has ended (QCoreApplication::aboutToQuit, whatever ended it); nothing
//    is on screen any more.
//
// Threads: GUI thread only (asserted).
class QuitSteps {
public:
    enum class Step {
        // Asked.
        // The capture popups hand what they hold to the store of typed texts and close without
        // asking: one that asked about its text would refuse the quit.
        closePopups,

        // Ended.
        // The quit's bounds: the GUI thread may wait on storage for the last saves, and no wait
        // for another program's lock lasts past the quit's wait.
        boundWaits,
        // A start made while this one ends waits for it instead of being told to show a window.
        closeLinkRelay,
        // Imports not yet begun are called off; those under way are bounded at the end.
        stopImports,
        // The deletions the user saw done are committed: the library screens' own, then the one
        // pending undo. Both only start their writes, which the database's close waits for.
        commitLibraryDeletions,
        commitUndoableDeletion,
        // The typed texts: collected from the pages and tried once more, within the quit's wait.
        storeTypedTexts,
        // The session saved, the housekeeping, the model and the engines stopped.
        stopWork,
    };

    // Runs work at step while context lives; context must not be null.
    static void add(Step step, QObject *context, std::function<void()> work);

    // The asked steps, as the application's quit event runs them; for tests, which cannot send
    // that event without ending their own event loops.
    static void runAsked();
    // The ended steps, as QCoreApplication::aboutToQuit runs them.
    static void runEnded();
};

} // namespace quorlin::platform
