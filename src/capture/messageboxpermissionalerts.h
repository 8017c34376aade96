#pragma once

#include "capture/permissions.h"

namespace quorlin::capture {

// The real alert: a modal warning QMessageBox with the alert's buttons in order.
//
// GUI thread only.
class MessageBoxPermissionAlerts : public PermissionAlertPresenter {
public:
    int present(const PermissionAlert &alert) override;
};

} // namespace quorlin::capture
