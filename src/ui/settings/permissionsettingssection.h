#pragma once

#include "capture/permissions.h"
#include "ui/design/containers/quorlinsettings.h"

#include <QMap>

#include <chrono>
#include <functional>
#include <memory>

namespace quorlin::capture {
class PermissionsModel;
}
namespace quorlin::platform {
class DelayedCalls;
}

namespace quorlin::ui::settings {

// The permissions page: one row per capture permission ("손쉬운 사용", then "화면 기록") in one of
// three forms: granted ("허용됨" with a green dot, the purpose alone as caption), not requested
// ("허용하기") and requested ("시스템 설정 열기", and for screen recording "앱 다시 열기"); the
// last two add " 지금은 " and what does not work to the caption. On X11 both are granted.
//
// The states are re-read once a second while the page lives, and when the program becomes
// active again. Linux has no system pane for these permissions, so "시스템 설정 열기" re-reads
// them at once.
//
// Threads: GUI thread only.
class PermissionSettingsSection : public design::QuorlinSettingsSection {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds pollInterval{1000};

    static QString title(capture::Permission permission);
    // The row's caption for the permission's state.
    static QString caption(capture::Permission permission, bool granted);

    // The trailing control of a permission row in the state's form: the granted mark ("허용됨"
    // after a green dot), "허용하기" (requests the permission, opening the settings page when
    // openSettingsOnRequest) or "시스템 설정 열기" (re-reads the states: Linux has no system pane
    // for them) followed by "앱 다시 열기" when offerRelaunch. The buttons' connections live as
    // long as context; model must outlive it. The caller takes ownership of the control.
    struct ControlForm {
        bool offerRelaunch = false;
        bool openSettingsOnRequest = true;
        std::function<void()> relaunch;
    };
    static QWidget *control(const capture::PermissionState &state, capture::PermissionsModel &model,
                            const ControlForm &form, QObject *context);

    // model and calls must outlive the section; relaunch reopens the program.
    PermissionSettingsSection(capture::PermissionsModel &model, platform::DelayedCalls &calls,
                              std::function<void()> relaunch, QWidget *parent = nullptr);

    // The row of a permission, for tests.
    design::QuorlinSettingsRow *row(capture::Permission permission) const;

private:
    void rebuild();
    void poll();

    capture::PermissionsModel &m_model;
    platform::DelayedCalls &m_calls;
    std::function<void()> m_relaunch;
    QList<design::QuorlinSettingsRow *> m_rows;
    QMap<capture::Permission, capture::PermissionState> m_shown;
};

} // namespace quorlin::ui::settings
