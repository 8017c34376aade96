#pragma once

#include "platform/delayedcalls.h"

#include <QObject>

#include <chrono>
#include <memory>

class QEvent;
class QWidget;

namespace quorlin::ui::window {

// Drops the keys that type nothing (Return, Enter, Tab, the arrows, Backspace) sent to one
// window's widgets while the screen it opened to be typed into is new on screen. Keys pressed
// before the user could see that screen were meant for what was there before (a second Return
// on the palette's row): in the new screen's text they would become a line break or a move the
// user never saw. Keys that type text, and the input method's text, pass as usual.
//
// GUI thread only.
class OpeningKeys : public QObject {
    Q_OBJECT

public:
    // How long a screen must have been on screen before its keys are the user's answer to it:
    // a moment a person can see.
    static constexpr std::chrono::milliseconds settleTime{600};

    // Drops keys sent to widgets of window (which owns this object); times on calls, which must
    // outlive it.
    OpeningKeys(QWidget &window, platform::DelayedCalls &calls);
    ~OpeningKeys() override;

    // A screen came on screen now: keys that type nothing are dropped until settleTime has
    // passed from now (from the latest call, when called again meanwhile).
    void screenShown();
    bool isDropping() const { return m_end != nullptr; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void stop();

    QWidget &m_window;
    platform::DelayedCalls &m_calls;
    std::shared_ptr<platform::DelayedCalls::Call> m_end;
};

} // namespace quorlin::ui::window
