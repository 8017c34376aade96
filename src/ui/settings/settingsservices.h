#pragma once

#include "platform/delayedcalls.h"
#include "services/aikeycheck.h"
#include "ui/design/containers/folderreveal.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace quorlin::app {
class AppUpdater;
}
namespace quorlin::capture {
class PermissionsModel;
}
namespace quorlin::services {
class AccountDeletion;
class AuthController;
class DiagnosticsReporter;
class PlanUsageLoader;
class UsageStats;
} // namespace quorlin::services

namespace quorlin::ui::settings {

// What the settings pages work with, handed in by the program (every pointer outlives the
// settings screen). A page whose objects are missing is not built (the shell shows its header
// only); the functions left empty fall back to the program's own.
struct SettingsServices {
    services::AuthController *auth = nullptr;
    services::PlanUsageLoader *planUsage = nullptr;
    services::AccountDeletion *accountDeletion = nullptr;
    app::AppUpdater *updater = nullptr;
    services::UsageStats *usage = nullptr;
    services::DiagnosticsReporter *diagnostics = nullptr;
    capture::PermissionsModel *permissions = nullptr; // null: PermissionsModel::shared()

    // The data root shown on the storage page.
    QString dataRoot;
    // Erases all local data and answers the paths that stayed; required for the erase button.
    std::function<QStringList()> eraseAllLocalData;
    // Ends the program after the erase (empty: StorageSettingsSection::endProgram, which no
    // window can refuse).
    std::function<void()> quit;
    // Opens a folder in the file manager and answers whether the desktop took it (empty:
    // app::openInBrowser, which waits for the launcher's answer); the window gives its own.
    design::OpenFolder openFolder;
    // Reopens the program (empty: capture::relaunchApp).
    std::function<void()> relaunch;
    // Checks an own AI key; blocks, so it runs on a worker (empty: AIKeyCheck::check).
    std::function<services::AIKeyCheck::Result(const QString &key, const QString &modelId)> checkKey;
    // The clock of the usage reload delay and the permission polling (null: the system's).
    platform::DelayedCalls *calls = nullptr;
};

} // namespace quorlin::ui::settings
