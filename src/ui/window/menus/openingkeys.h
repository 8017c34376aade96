#pragma once

#include "platform/delayedcalls.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>

class QEvent;
class QWidget;

namespace quorlin::ui::window {

// Drops the keys that type nothing (Return, Enter, Tab, the arrows, Backspace) sent to a screen
// a window opened to be typed into while that screen is new on screen. Keys pressed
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

    // Owned by window; times on calls, which must outlive it.
    OpeningKeys(QWidget &window, platform::DelayedCalls &calls);
    ~OpeningKeys() override;

    // screen came on screen now: keys that type nothing sent to it or its children are dropped
    // until settleTime has passed from now, or until it is gone. A later call starts over with
    // its own screen.
    void screenShown(QWidget &screen);
    bool isDropping() const { return m_end != nullptr; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void stop();

    platform::DelayedCalls &m_calls;
    QPointer<QWidget> m_screen;
    std::shared_ptr<platform::DelayedCalls::Call> m_end;
};

} // namespace quorlin::ui::window
