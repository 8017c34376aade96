#pragma once

#include "platform/apprequest.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorlin::platform {

// The one way a part of the program that holds no window asks the interface for something (the
// tray, the menus, the pointing device, the application delegate, models below the window layer,
// workers): a toast, a new memo, the import panel, a tab command, find, the settings page, ...
// Each is a typed signal, so "find usages" leads from a sender to its receivers, and the
// receiving window acts on it. A screen or a sidebar row opens routes through the handlers its
// window gave it, so it acts in its own window; only its toasts and refused drops come here,
// and the receiving window shows them. The EventBus keeps only the notices of stored data.
//
// The AppRequest cases (the settings on a page, a sidebar destination, a new chat, the palette)
// come from the tray, the menus and the sign-in link, possibly while no window can take them: one
// waits, the latest one only, until a window takes it (the receiving one when it becomes active,
// or any window as it first appears); asking for the request already waiting announces nothing
// again.
//
// Threads: the request functions may be called from any thread. Delivery is always queued: the
// object lives on the GUI thread and emits there on a later turn of the event loop, so a request
// made inside a handler reaches its receivers after the handler has returned (a row may be deleted
// by the result). take() and waiting() are for the GUI thread only.
class AppCommands : public QObject {
    Q_OBJECT

public:
    // What the active pane's find bar is asked to do.
    enum class FindAction { show, next, previous, useSelection };
    Q_ENUM(FindAction)

    static AppCommands &instance();

    void showFailureToast(const QString &message);
    void showSuccessToast(const QString &message);
    // A compose tab with an empty draft in the receiving window.
    void requestNewMemo();
    void requestImport();
    // The names of the files a drop refused.
    void rejectDrop(const QStringList &names);
    void triggerQuickMemory();
    void openMemoryWindow();
    void openShortcuts();
    void openIntroTour();

    // The tab commands of the menu bar and the pointing device, for the receiving window.
    void goBack();
    void goForward();
    void newTab();
    void closeTab();
    // To the next tab (delta 1) or the previous one (-1).
    void cycleTab(int delta);
    void find(FindAction action);

    // Leaves request waiting and announces it, unless it is the one already waiting.
    void request(const AppRequest &request);
    // The waiting request, which waits no more; none when nothing waits.
    std::optional<AppRequest> take();
    const std::optional<AppRequest> &waiting() const { return m_waiting; }

Q_SIGNALS:
    void failureToastRequested(const QString &message);
    void successToastRequested(const QString &message);
    void newMemoRequested();
    void importRequested();
    void dropRejected(const QStringList &names);
    void quickMemoryTriggered();
    void memoryWindowRequested();
    void shortcutsRequested();
    void introTourRequested();
    void backRequested();
    void forwardRequested();
    void newTabRequested();
    void closeTabRequested();
    void cycleTabRequested(int delta);
    void findRequested(quorlin::platform::AppCommands::FindAction action);
    // Announced even when a window took it meanwhile: receivers take whatever waits.
    void requested(const quorlin::platform::AppRequest &request);

private:
    AppCommands() = default;
    template <typename Emit>
    void later(Emit emit);
    // Leaves request waiting; false when it is the one already waiting. GUI thread.
    bool leave(const AppRequest &request);

    std::optional<AppRequest> m_waiting;
};

} // namespace quorlin::platform
