#pragma once

#include "app/launchstate.h"

namespace quorlin::app {

class AppState;

// The launch's view of the one AppState of the program.
//
// Threads: GUI thread only, like the state.
class AppStateLaunch : public LaunchState {
public:
    explicit AppStateLaunch(AppState &state) : m_state(state) {}

    services::AuthController &auth() const override;
    bool isOnboardingPresented() const override;
    void requestAccountSettings() override;
    ModelStatus modelStatus() const override;
    void setModelStatus(const ModelStatus &status) override;
    void setModelFailureReason(const QString &reason) override;
    const storage::SourceRepository &sourceRepository() const override;
    const storage::WikiRepository &wikiRepository() const override;
    search::EmbeddingService &embeddingService() const override;
    bool isDatabaseNew() const override;

private:
    AppState &m_state;
};

} // namespace quorlin::app
