/*
 * Shows one settings row per permission on an outlined card and keeps the rows in step with the
 * permissions model. The constructor builds them once and then listens to statesChanged; rebuild()
 * compares the model's states with the ones last shown and, when they differ, replaces all the
 * rows. The buttons come from the settings section's own control(), set up for use on this card.
 */
#include "ui/onboarding/onboardingpermissionrows.h"

#include "capture/permissionsmodel.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/containers/quorlinsettingsrow.h"
#include "ui/onboarding/onboardingpages.h"
#include "ui/onboarding/onboardingparts.h"
#include "ui/settings/permissionsettingssection.h"

#include <QVBoxLayout>

namespace quorlin::ui::onboarding {

using capture::Permission;
using design::AppTheme;

OnboardingPermissionRows::OnboardingPermissionRows(capture::PermissionsModel &model, std::function<void()> relaunch)
    : RoundedPanel(11, colorOf(AppTheme::raisedSurface), colorOf(AppTheme::hairline)),
      m_model(model),
      m_relaunch(std::move(relaunch))
{
    setObjectName(QStringLiteral("permissionRows"));
    m_stack = new QVBoxLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(0);
    // Naming this as the context ends the connection when the rows are destroyed, though the model
    // lives on.
    QObject::connect(&m_model, &capture::PermissionsModel::statesChanged, this, [this] { rebuild(); });
    rebuild();
}

void OnboardingPermissionRows::rebuild()
{
    // The test for rows lets the very first call through even if the model's states equal the
    // still empty m_shown.
    if (!m_rows.isEmpty() && m_model.states() == m_shown)
        return;
    m_shown = m_model.states();
    // Later: the row's own button may be what changed the states.
    for (QWidget *row : std::as_const(m_rows)) {
        // Until the event loop deletes it the old row is still in the layout; hidden, it takes no
        // room beside the new rows.
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    bool first = true;
    for (const Permission permission : capture::allPermissions()) {
        // A permission the model has no entry for is shown as neither granted nor requested.
        const capture::PermissionState state = m_model.states().value(permission, {permission, false, false});
        settings::PermissionSettingsSection::ControlForm form;
        // Both rows offer the relaunch: the reopened program comes back to this step.
        form.offerRelaunch = true;
        // The program's own permission settings lie under this card; nothing to open there.
        form.openSettingsOnRequest = false;
        form.relaunch = m_relaunch;
        QWidget *control = settings::PermissionSettingsSection::control(state, m_model, form, this);
        auto *row = new design::QuorlinSettingsRow(
            settings::PermissionSettingsSection::title(permission),
            permissionCaption(permission == Permission::accessibility, state.isGranted, state.wasRequested),
            first, control);
        row->setObjectName(rawValue(permission));
        // The look is changed as a copy and set back, so everything but the weight stays as the
        // row chose it.
        design::PaddedLabel::Look look = row->titleLabel()->look();
        look.weight = AppTheme::emphasisWeight;
        row->titleLabel()->setLook(look);
        m_rows.append(row);
        m_stack->addWidget(row);
        first = false;
    }
}

} // namespace quorlin::ui::onboarding
