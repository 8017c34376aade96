#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace quorlin::platform {

// The commands any part of the program gives the interface (a toast, a new memo or chat, the
// import panel, the settings, ...), each a typed signal, so "find usages" leads from a sender
// to its receivers. The receiving window acts on them; the EventBus keeps only the notices of
// stored data.
//
// Threads: the request functions may be called from any thread. Delivery is always queued: the
// object lives on the GUI thread and emits there on a later turn of the event loop, so a request
// made inside a handler reaches its receivers after the handler has returned.
class AppCommands : public QObject {
    Q_OBJECT

public:
    static AppCommands &instance();

    void showFailureToast(const QString &message);
    void showSuccessToast(const QString &message);
    void requestNewMemo();
    // A new chat, its question box starting with prefill when that is not empty.
    void requestNewChat(const QString &prefill = {});
    void requestImport();
    // The names of the files a drop refused.
    void rejectDrop(const QStringList &names);
    void triggerQuickMemory();
    void openMemoryWindow();
    // The settings on the section named ("permissions", ...); a name of no section opens the
    // remembered one.
    void openSettings(const QString &section);
    void openShortcuts();
    void openIntroTour();

Q_SIGNALS:
    void failureToastRequested(const QString &message);
    void successToastRequested(const QString &message);
    void newMemoRequested();
    void newChatRequested(const QString &prefill);
    void importRequested();
    void dropRejected(const QStringList &names);
    void quickMemoryTriggered();
    void memoryWindowRequested();
    void settingsRequested(const QString &section);
    void shortcutsRequested();
    void introTourRequested();

private:
    AppCommands() = default;
    template <typename Emit>
    void later(Emit emit);
};

} // namespace quorlin::platform
