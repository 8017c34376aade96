#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace quorlin::capture {

// The two permissions captures depend on, in this order.
enum class Permission { accessibility, screenRecording };

QList<Permission> allPermissions();
// "accessibility", "screenRecording".
QString rawValue(Permission permission);
// The name used in texts: "손쉬운 사용", "화면 기록".
QString displayName(Permission permission);

struct PermissionState {
    Permission permission = Permission::accessibility;
    bool isGranted = false;    // as the system reported at the last refresh
    bool wasRequested = false; // asked at least once, in any run

    friend bool operator==(const PermissionState &, const PermissionState &) = default;
};

// What the system says about the permissions and how it is asked for them. On X11 neither
// permission exists: X11PermissionProbe reports both granted and asks nothing. Tests fake it.
class PermissionProbe {
public:
    virtual ~PermissionProbe() = default;
    // Never shows anything to the user.
    virtual bool isGranted(Permission permission) = 0;
    // The system's own request prompt, where there is one.
    virtual void request(Permission permission) = 0;
};

class X11PermissionProbe : public PermissionProbe {
public:
    bool isGranted(Permission) override { return true; }
    void request(Permission) override {}
};

// The explanation shown when a permission is missing.
struct PermissionAlert {
    QString messageText;
    QString informativeText;
    QStringList buttons; // in order; the first is the default

    friend bool operator==(const PermissionAlert &, const PermissionAlert &) = default;
};

// Shows an alert modally and returns the index of the chosen button, or -1 when it was closed
// otherwise. Tests script the answer.
class PermissionAlertPresenter {
public:
    virtual ~PermissionAlertPresenter() = default;
    virtual int present(const PermissionAlert &alert) = 0;
};

} // namespace quorlin::capture
