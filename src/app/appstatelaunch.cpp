/*
 * Lets the launch code work on the one AppState through the LaunchState interface. Calls are
 * forwarded to m_state, which is held by reference and so must outlive this object; only the
 * settings request goes elsewhere, to the process-wide AppCommands.
 */
#include "app/appstatelaunch.h"

#include "app/appstate.h"
#include "platform/appcommands.h"
#include "storage/appdatabase.h"

namespace quorlin::app {

services::AuthController &AppStateLaunch::auth() const
{
    return m_state.auth();
}

bool AppStateLaunch::isOnboardingPresented() const
{
    return m_state.isOnboardingPresented();
}

void AppStateLaunch::requestAccountSettings()
{
    // An equal request already waiting is not announced again.
    platform::AppCommands::instance().request(platform::AppRequest::settings(platform::SettingsPage::account));
}

ModelStatus AppStateLaunch::modelStatus() const
{
    return m_state.modelStatus();
}

void AppStateLaunch::setModelStatus(const ModelStatus &status)
{
    m_state.setModelStatus(status);
}

// The text always arrives in the state as a reason that is present, even when empty, so this call
// can set or replace a reason but cannot clear one.
void AppStateLaunch::setModelFailureReason(const QString &reason)
{
    m_state.setModelFailureReason(reason);
}

const storage::SourceRepository &AppStateLaunch::sourceRepository() const
{
    return m_state.sourceRepository();
}

const storage::WikiRepository &AppStateLaunch::wikiRepository() const
{
    return m_state.wikiRepository();
}

search::EmbeddingService &AppStateLaunch::embeddingService() const
{
    return m_state.embeddingService();
}

bool AppStateLaunch::isDatabaseNew() const
{
    return m_state.database().isNewFile();
}

} // namespace quorlin::app
