#pragma once

#include <QObject>

#include <chrono>
#include <memory>
#include <vector>

class QEvent;

namespace quorlin::ui::window {

// Keeps the keys typed right after a menu command and hands them, in order, to whatever has the
// focus once the command's work has run. Every menu command posts its work to a later pass of
// the event loop, and keys that arrived together with the shortcut (typed quickly, or queued
// while the program was busy starting up) would otherwise reach the old focus owner before the
// view the command opens is there: text pasted after Ctrl+K went to the library's search field.
//
// The hold ends once the events posted by then have been delivered and no hold taken with
// holdUntilDropped() is left; a command during a hold lengthens it. Held are key presses,
// releases and input-method text sent to widgets; a key that is a shortcut still acts at once
// (Ctrl+T twice opens two tabs), since the shortcut map takes it before any widget sees it.
//
// GUI thread only.
class HeldKeys : public QObject {
    Q_OBJECT

public:
    // The longest a hold of holdUntilDropped() keeps the keys from the user, should the screen
    // it waits for never come.
    static constexpr std::chrono::milliseconds longestHold{10000};

    // Starts holding, or holds on for longer when a hold is under way.
    static void holdUntilHandled();
    // Starts holding, or joins the hold under way, until the returned value is destroyed (its
    // last copy) or longestHold has passed; from then on as holdUntilHandled(). For work that
    // ends later than the events posted now: a screen made once a read on a worker is back.
    [[nodiscard]] static std::shared_ptr<void> holdUntilDropped();
    // As holdUntilDropped(), and while it lasts only keys that type text are kept; the others are
    // dropped. For a screen opened to be typed into: a second Return, a Tab or an arrow pressed
    // as it opens would reach its text as a line break or a move the user never saw.
    [[nodiscard]] static std::shared_ptr<void> holdTextUntilDropped();
    // Whether keys are being held now (tests).
    static bool isHolding();
    ~HeldKeys() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    HeldKeys();
    static HeldKeys &running();
    static std::shared_ptr<void> hold(bool textOnly);
    void releaseWhenHandled();
    void release();

    std::vector<std::unique_ptr<QEvent>> m_held;
    int m_generation = 0;
    int m_open = 0;     // holds of holdUntilDropped() not dropped yet
    int m_textOnly = 0; // of which taken with holdTextUntilDropped()
};

} // namespace quorlin::ui::window
