#pragma once

#include "capture/capturedvalues.h"

#include <QObject>

#include <functional>
#include <optional>

namespace quorlin::capture {

// The quick-memory road's capture: the text selected in the active program, with the program's
// class and its window title. X11 keeps the selection in PRIMARY; a program that does not offer
// it is sent Ctrl+C and its copy is read from CLIPBOARD, after which the user's clipboard is put
// back. Linux has no general way to read a page address, so url stays empty.
//
// GUI thread only. Stateless between reads.
class SelectedTextReader {
public:
    // Poll rhythm of the copy fallback: every pollInterval ms, while the waited counter (grown
    // by pollInterval each poll) is below waitLimit: at most 13 polls. Once the copy arrived,
    // the restore waits for Qt to have handled it, on the same rhythm and for as long at most.
    static constexpr int pollInterval = 20;
    static constexpr int waitLimit = 250;

    // Starts a read and returns at once; done runs on context's thread (never after it is gone).
    // The class and title are read first. Then PRIMARY when it is not empty (spaces count); its
    // owner gets the same polls to answer, else it counts as empty. Then the copy fallback: a snapshot of every CLIPBOARD format, Ctrl+C, and the polls until
    // CLIPBOARD changes owner. No change: done(nullopt), clipboard untouched. A change: its
    // plain text (an empty text counts; none when it has no text), then the snapshot restored,
    // or the clipboard left without owner when the snapshot was empty. Off X11: done(nullopt).
    static void read(QObject *context, std::function<void(std::optional<CapturedText>)> done);
};

} // namespace quorlin::capture
