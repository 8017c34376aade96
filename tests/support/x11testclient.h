#pragma once

#include "support/eventpolls.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPoint>
#include <QRect>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

struct xcb_connection_t;

namespace quorlin::test {

// Another program on the test's X server: its own xcb connection, so what the code under test
// sees comes through the server exactly as from a foreign client. It makes top-level windows,
// sets the root properties a window manager would set (there is none on Xvfb), presses keys
// through XTest, and owns selections.
//
// Window and property calls: the test's thread. Once serve() runs, a thread of its own answers
// selection requests and reacts to Ctrl+C, so the GUI thread may block on the selection.
class X11TestClient {
public:
    struct WindowSpec {
        QRect frame;
        std::optional<QString> netWmName;  // UTF-8 _NET_WM_NAME
        std::optional<QString> wmName;     // Latin-1 WM_NAME
        std::optional<QString> wmClass;    // the class half; the instance is "test"
        std::optional<quint32> pid;        // _NET_WM_PID
        bool mapped = true;
    };

    // Contents of a selection by target name ("UTF8_STRING", "image/png", ...).
    using Contents = QMap<QString, QByteArray>;

    // Connects to $DISPLAY; fails the test that uses it when there is no server.
    X11TestClient();
    ~X11TestClient();
    X11TestClient(const X11TestClient &) = delete;
    X11TestClient &operator=(const X11TestClient &) = delete;

    bool isConnected() const { return m_connection != nullptr; }

    quint32 createWindow(const WindowSpec &spec);
    // _NET_CLIENT_LIST_STACKING as a window manager writes it: bottom-most first.
    void setClientListStacking(const QList<quint32> &bottomFirst);
    void setActiveWindow(quint32 window);
    void removeRootProperty(const char *name);

    // XTest presses or releases of the first key that types keysym.
    void pressKey(quint32 keysym);
    void releaseKey(quint32 keysym);

    // XTest pointer input: an absolute move on the root window, presses and releases of a button
    // (1 = left). Each waits for the server.
    void movePointer(const QPoint &global);
    void pressButton(quint8 button = 1);
    void releaseButton(quint8 button = 1);

    // Grabs the key of keysym with modifiers (X11 mask) on the root window, as another program
    // holding a global shortcut does. False when the server refused it (another client holds
    // the key).
    bool grabKey(quint16 modifiers, quint32 keysym);
    void ungrabKey(quint16 modifiers, quint32 keysym);

    // Waits until the server has handled every request sent so far.
    void sync();

    // The current owner of the named selection (0 for none), as the server reports it.
    quint32 selectionOwner(const char *selection);

    // Makes a focused window of this client that owns PRIMARY with primary (when given) and
    // CLIPBOARD with clipboard (when given), then answers selection requests on its own thread.
    // On each Ctrl+C it receives, it records the key's modifier state and, when copyResult is
    // given, takes CLIPBOARD with it.
    void serve(const std::optional<QString> &primary, const std::optional<Contents> &clipboard,
               const std::optional<Contents> &copyResult);

    // The focused window serve() made (0 before).
    quint32 servingWindow() const { return m_servingWindow; }
    // Leaves requests for PRIMARY unanswered, as a hung program would.
    void setIgnoresPrimaryRequests(bool ignores) { m_ignoresPrimary = ignores; }
    int copyKeystrokes() const { return m_copies.load(); }
    // The modifier mask of the last Ctrl+C (X11's state field: Shift 1, Control 4, Mod1 8).
    quint16 lastCopyState() const { return m_lastCopyState.load(); }

private:
    quint32 atom(const char *name);
    // The first keycode that types the keysym; 0 when none does.
    quint8 keycode(quint32 keysym);
    void fakeKey(quint8 type, quint32 keysym);
    void setSelections(quint32 time);
    void run();
    void answer(const void *request);

    xcb_connection_t *m_connection = nullptr;
    quint32 m_root = 0;
    quint32 m_servingWindow = 0;
    std::thread m_thread;
    int m_stopPipe[2] = {-1, -1};

    QMutex m_mutex;
    std::optional<Contents> m_primary;   // guarded by m_mutex
    std::optional<Contents> m_clipboard; // guarded by m_mutex
    std::optional<Contents> m_copyResult;
    std::atomic<int> m_copies{0};
    std::atomic<bool> m_ignoresPrimary{false};
    std::atomic<quint16> m_lastCopyState{0};
};

} // namespace quorlin::test
