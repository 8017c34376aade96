/*
 * Keeps a cached state for each permission, joining the probe's answer with a stored request flag,
 * and decides what happens when a capture lacks one. Successive failed checks escalate from the
 * system request to one alert and then to a toast. Two memories drive this: the flag in the
 * settings, which outlasts the process, and the set of alerted permissions, which ends with the
 * model. Only refresh() writes the cached states, so it has to run before they are relied on.
 */
#include "capture/permissionsmodel.h"

#include "capture/messageboxpermissionalerts.h"
#include "capture/relaunch.h"

#include "platform/appcommands.h"
#include "platform/eventnames.h"
#include "platform/settings.h"
#include "platform/threading.h"

namespace quorlin::capture {

using platform::Settings;

PermissionsModel::PermissionsModel(PermissionProbe &probe, PermissionAlertPresenter &presenter,
                                   QObject *parent)
    : QObject(parent), m_probe(probe), m_presenter(presenter), m_relaunch(&relaunchApp)
{
    Q_ASSERT(isGuiThread());
    // This must precede refresh(), which reads only the new keys; otherwise a permission asked for
    // under an old key would look never requested.
    migrateLegacyRequestFlags();
    refresh();
}

PermissionsModel &PermissionsModel::shared()
{
    Q_ASSERT(isGuiThread());
    static X11PermissionProbe probe;
    static MessageBoxPermissionAlerts presenter;
    // Function-local statics are destroyed in reverse order, so the model goes before the probe
    // and presenter it refers to.
    static PermissionsModel model(probe, presenter);
    return model;
}

QString PermissionsModel::requestedKey(Permission permission)
{
    return QStringLiteral("permission.requested.") + rawValue(permission);
}

void PermissionsModel::migrateLegacyRequestFlags()
{
    const std::pair<Permission, QString> legacy[] = {
        {Permission::accessibility, QStringLiteral("accessibilityRequested")},
        {Permission::screenRecording, QStringLiteral("screenRecordingRequested")},
    };
    for (const auto &[permission, key] : legacy) {
        if (Settings::value(key).toBool()) {
            // The new flag is written before the old key is removed. A missing or false old key
            // changes nothing, so running this at each construction is harmless.
            Settings::setValue(requestedKey(permission), true);
            Settings::remove(key);
        }
    }
}

void PermissionsModel::refresh()
{
    Q_ASSERT(isGuiThread());
    for (const Permission permission : allPermissions()) {
        m_states.insert(permission,
                        PermissionState{permission, m_probe.isGranted(permission),
                                        Settings::value(requestedKey(permission)).toBool()});
        // Emitted inside the loop: a directly connected slot first runs with accessibility updated
        // and screenRecording still as it was.
        Q_EMIT statesChanged();
    }
}

void PermissionsModel::request(Permission permission, bool openSettings)
{
    Q_ASSERT(isGuiThread());
    Settings::setValue(requestedKey(permission), true);
    m_probe.request(permission);
    if (openSettings)
        openPermissionSettings();
    refresh();
}

bool PermissionsModel::ensureGranted(Permission permission)
{
    Q_ASSERT(isGuiThread());
    refresh();
    const PermissionState state = m_states.value(permission);
    if (state.isGranted)
        return true;
    if (!state.wasRequested) {
        // Returns false even if the permission is granted at once; the refresh in request()
        // records that, but this capture does not go on.
        request(permission, false);
        return false;
    }
    if (!m_alerted.contains(permission)) {
        // Recorded before the alert opens, so a second check arriving while it is up shows the
        // toast instead of another alert.
        m_alerted.insert(permission);
        presentPermissionAlert(permission, permission == Permission::screenRecording);
        return false;
    }
    platform::AppCommands::instance().showFailureToast(
        displayName(permission) + QStringLiteral(" 권한이 필요해요 — 설정 › 권한에서 켤 수 있어요"));
    return false;
}

PermissionAlert PermissionsModel::alertFor(Permission permission, bool offerRelaunch)
{
    PermissionAlert alert;
    alert.messageText = displayName(permission) + QStringLiteral(" 권한이 필요해요");
    alert.informativeText =
        permission == Permission::screenRecording
            ? QStringLiteral("화면을 캡처해 메모로 남겨요.") + QLatin1Char(' ')
                  + QStringLiteral("캡처 단축키가 아무 일도 하지 않아요.")
                  + QStringLiteral("\n\n설정에서 켠 뒤에는 앱을 한 번 다시 열어야 적용돼요.")
            : QStringLiteral("선택한 텍스트를 메모에 인용으로 넣어요.") + QLatin1Char(' ')
                  + QStringLiteral("메모창은 그대로 열리고, 선택한 글만 안 들어와요.");
    alert.buttons.append(QStringLiteral("시스템 설정 열기"));
    if (offerRelaunch)
        alert.buttons.append(QStringLiteral("앱 다시 열기"));
    alert.buttons.append(QStringLiteral("나중에"));
    return alert;
}

void PermissionsModel::presentPermissionAlert(Permission permission, bool offerRelaunch)
{
    Q_ASSERT(isGuiThread());
    // The indexes follow the order in alertFor(): 0 opens the settings, and 1 is the relaunch only
    // when offered. Without the offer, 1 is "나중에", hence the second test; 2 and -1 do nothing.
    const int chosen = m_presenter.present(alertFor(permission, offerRelaunch));
    if (chosen == 0)
        openPermissionSettings();
    else if (chosen == 1 && offerRelaunch && m_relaunch)
        m_relaunch();
}

void PermissionsModel::openPermissionSettings()
{
    // Linux has no system pane for these permissions: the program's own settings show them.
    platform::AppCommands::instance().request(platform::AppRequest::settings(platform::SettingsPage::permissions));
}

} // namespace quorlin::capture
