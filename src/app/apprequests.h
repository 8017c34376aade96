#pragma once

#include "app/apprequest.h"

#include <QObject>

#include <optional>

namespace quorlin::app {

// The requests for the receiving window from the parts of the program that hold no window: the
// tray, the application delegate (a sign-in link) and the menus. Each is announced as a typed
// signal, delivered queued on the GUI thread after the caller's handler has returned; the
// window's navigator takes it when it receives and nothing covers it.
//
// A request no window can take yet (none is made or shown, none receives, or the onboarding
// covers the window) waits, the latest one only, until a window takes it: the receiving one when
// it becomes active, or any window as it first appears. Asking for the request already waiting
// announces nothing again.
//
// Threads: GUI thread only (asserted).
class AppRequests : public QObject {
    Q_OBJECT

public:
    static AppRequests &instance();

    void request(const AppRequest &request);
    // The waiting request, which waits no more; none when nothing waits.
    std::optional<AppRequest> take();
    const std::optional<AppRequest> &waiting() const { return m_waiting; }

Q_SIGNALS:
    void requested(const quorlin::app::AppRequest &request);

private:
    AppRequests() = default;

    std::optional<AppRequest> m_waiting;
};

} // namespace quorlin::app
