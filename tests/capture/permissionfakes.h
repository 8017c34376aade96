#pragma once

#include "capture/permissions.h"

#include <QList>
#include <QSet>

namespace quorlin::capture::fakes {

// A system that grants what the test says and records every request.
class FakeProbe : public PermissionProbe {
public:
    QSet<Permission> granted;
    QList<Permission> requests;
    bool isGranted(Permission permission) override { return granted.contains(permission); }
    void request(Permission permission) override { requests.append(permission); }
};

// An alert that records what it showed and answers with the button the test chose.
class ScriptedPresenter : public PermissionAlertPresenter {
public:
    int answer = -1;
    QList<PermissionAlert> shown;
    int present(const PermissionAlert &alert) override
    {
        shown.append(alert);
        return answer;
    }
};

} // namespace quorlin::capture::fakes
