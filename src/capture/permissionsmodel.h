#pragma once

#include "capture/permissions.h"

#include <QMap>
#include <QObject>
#include <QSet>

#include <functional>

namespace quorlin::capture {

// The state of the capture permissions for the whole program, the guard each capture passes
// first, and the alert that explains a missing permission. It does not watch the system: the
// guard, every request and the screens that show it refresh it.
//
// The "permission.requested." flags live in the user defaults and only ever become true. The
// set of permissions already explained by an alert lives as long as the model; the shared
// model lives as long as the process, so each run explains a permission once.
//
// GUI thread only.
class PermissionsModel : public QObject {
    Q_OBJECT

public:
    // Moves the legacy request flags, then refreshes.
    PermissionsModel(PermissionProbe &probe, PermissionAlertPresenter &presenter,
                     QObject *parent = nullptr);

    // The program's model, made on first use over the X11 probe and the message-box presenter.
    static PermissionsModel &shared();

    // "permission.requested." + the raw value.
    static QString requestedKey(Permission permission);

    // Empty until the first refresh; then one entry per permission.
    const QMap<Permission, PermissionState> &states() const { return m_states; }

    // Re-reads both permissions; emits statesChanged() once per permission stored.
    void refresh();
    // Marks the permission requested, asks the system for it, optionally opens the program's
    // settings on its permissions section, then refreshes.
    void request(Permission permission, bool openSettings);
    // True when captures needing the permission may go on. Otherwise: the first time ever, the
    // system is asked; after that, the alert once in this model's life (offering a relaunch for
    // screen recording); after that, the failure toast. Those return false. May block in the
    // modal alert.
    bool ensureGranted(Permission permission);
    // Shows the alert and does what the chosen button says.
    void presentPermissionAlert(Permission permission, bool offerRelaunch);
    // The alert's texts and buttons.
    static PermissionAlert alertFor(Permission permission, bool offerRelaunch);

    // What "앱 다시 열기" runs; relaunchApp() unless a test replaces it.
    void setRelauncher(std::function<void()> relaunch) { m_relaunch = std::move(relaunch); }

Q_SIGNALS:
    void statesChanged();

private:
    static void migrateLegacyRequestFlags();
    static void openPermissionSettings();

    PermissionProbe &m_probe;
    PermissionAlertPresenter &m_presenter;
    QMap<Permission, PermissionState> m_states;
    QSet<Permission> m_alerted;
    std::function<void()> m_relaunch;
};

} // namespace quorlin::capture
