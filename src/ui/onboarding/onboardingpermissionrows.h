#pragma once

#include "capture/permissions.h"
#include "ui/design/containers/roundedpanel.h"

#include <QList>
#include <QMap>

#include <functional>

class QVBoxLayout;

namespace quorlin::capture {
class PermissionsModel;
}

namespace quorlin::ui::onboarding {

// The permissions page's two permission rows on their card, rebuilt when the model's states
// change form. Each row offers the relaunch, which reopens the program at this step.
//
// Threads: GUI thread only. The model must outlive the rows.
class OnboardingPermissionRows : public design::RoundedPanel {
public:
    OnboardingPermissionRows(capture::PermissionsModel &model, std::function<void()> relaunch);

private:
    void rebuild();

    capture::PermissionsModel &m_model;
    std::function<void()> m_relaunch;
    QVBoxLayout *m_stack = nullptr;
    QList<QWidget *> m_rows;
    QMap<capture::Permission, capture::PermissionState> m_shown;
};

} // namespace quorlin::ui::onboarding
