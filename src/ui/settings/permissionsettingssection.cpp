#include "ui/settings/permissionsettingssection.h"

#include "capture/permissionsmodel.h"
#include "platform/delayedcalls.h"
#include "platform/threading.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/painted/dotview.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/settings/settingsrows.h"
#include "ui/settings/settingstext.h"

#include <QGuiApplication>

namespace quorlin::ui::settings {

using capture::Permission;
using design::AppTheme;

QString PermissionSettingsSection::title(Permission permission)
{
    return permission == Permission::accessibility ? QStringLiteral("손쉬운 사용") : QStringLiteral("화면 기록");
}

QString PermissionSettingsSection::caption(Permission permission, bool granted)
{
    const bool accessibility = permission == Permission::accessibility;
    const QString purpose = accessibility ? QStringLiteral("선택한 텍스트를 메모에 인용으로 넣어요.")
                                          : QStringLiteral("화면을 캡처해 메모로 남겨요.");
    if (granted)
        return purpose;
    return purpose + QStringLiteral(" 지금은 ")
        + (accessibility ? QStringLiteral("메모창은 그대로 열리고, 선택한 글만 안 들어와요.")
                         : QStringLiteral("캡처 단축키가 아무 일도 하지 않아요."));
}

PermissionSettingsSection::PermissionSettingsSection(capture::PermissionsModel &model,
                                                     platform::DelayedCalls &calls,
                                                     std::function<void()> relaunch, QWidget *parent)
    : design::QuorlinSettingsSection(QStringLiteral("권한"), {}, parent),
      m_model(model),
      m_calls(calls),
      m_relaunch(std::move(relaunch))
{
    Q_ASSERT(isGuiThread());
    connect(&m_model, &capture::PermissionsModel::statesChanged, this, &PermissionSettingsSection::rebuild);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            m_model.refresh();
    });
    rebuild();
    poll();
}

void PermissionSettingsSection::poll()
{
    // Bound to the section: the polling ends when the page goes.
    m_model.refresh();
    m_calls.callLater(pollInterval, this, [this] { poll(); });
}

QWidget *PermissionSettingsSection::control(const capture::PermissionState &state,
                                            capture::PermissionsModel &model, const ControlForm &form,
                                            QObject *context)
{
    if (state.isGranted)
        return settingsLine({statusDot([] { return AppTheme::success.toColor(); }),
                             settingsText(QStringLiteral("허용됨"), 11.5, QFont::Normal, AppTheme::textSecondary, nullptr)},
                            5);
    const Permission permission = state.permission;
    if (!state.wasRequested) {
        auto *allow = new design::QuorlinButton(QStringLiteral("허용하기"), design::QuorlinButtonStyle::solid(12.5));
        QObject::connect(allow, &QAbstractButton::clicked, context,
                         [&model, permission, open = form.openSettingsOnRequest] { model.request(permission, open); });
        return allow;
    }
    auto *open = new design::QuorlinButton(QStringLiteral("시스템 설정 열기"),
                                           design::QuorlinButtonStyle::text(11.5, AppTheme::textSecondary));
    QObject::connect(open, &QAbstractButton::clicked, context, [&model] { model.refresh(); });
    QList<QWidget *> parts{open};
    if (form.offerRelaunch) {
        auto *reopen = new design::QuorlinButton(QStringLiteral("앱 다시 열기"), design::QuorlinButtonStyle::solid(12.5));
        QObject::connect(reopen, &QAbstractButton::clicked, context, [relaunch = form.relaunch] {
            if (relaunch)
                relaunch();
        });
        parts.append(reopen);
    }
    return settingsLine(parts, 6);
}

design::QuorlinSettingsRow *PermissionSettingsSection::row(Permission permission) const
{
    const auto index = capture::allPermissions().indexOf(permission);
    return index >= 0 && index < m_rows.size() ? m_rows[index] : nullptr;
}

void PermissionSettingsSection::rebuild()
{
    // The polling refreshes every second; only a change of state rebuilds the rows.
    if (!m_rows.isEmpty() && m_model.states() == m_shown)
        return;
    m_shown = m_model.states();
    clearRows(*this);
    m_rows.clear();
    bool first = true;
    for (const Permission permission : capture::allPermissions()) {
        const capture::PermissionState state = m_model.states().value(permission, {permission, false, false});
        ControlForm form;
        form.offerRelaunch = permission == Permission::screenRecording;
        form.relaunch = [this] {
            if (m_relaunch)
                m_relaunch();
        };
        QWidget *trailing = control(state, m_model, form, this);
        auto *row = new design::QuorlinSettingsRow(title(permission), caption(permission, state.isGranted), first, trailing);
        m_rows.append(row);
        addRow(row);
        first = false;
    }
}

} // namespace quorlin::ui::settings
