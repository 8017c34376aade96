/*
 * Lists the permissions and maps each to a key text and a label for the user.
 */
#include "capture/permissions.h"

namespace quorlin::capture {

QList<Permission> allPermissions()
{
    return {Permission::accessibility, Permission::screenRecording};
}

// PermissionsModel::requestedKey() builds settings keys from these texts, so changing one loses
// sight of the flags already stored under it.
QString rawValue(Permission permission)
{
    switch (permission) {
    case Permission::accessibility: return QStringLiteral("accessibility");
    case Permission::screenRecording: return QStringLiteral("screenRecording");
    }
    Q_UNREACHABLE();
}

QString displayName(Permission permission)
{
    switch (permission) {
    case Permission::accessibility: return QStringLiteral("손쉬운 사용");
    case Permission::screenRecording: return QStringLiteral("화면 기록");
    }
    Q_UNREACHABLE();
}

} // namespace quorlin::capture
