#pragma once

#include "app/modelstatus.h"
#include "storage/sourcerepository.h"
#include "storage/wikirepository.h"

#include <QString>

namespace quorlin::search {
class EmbeddingService;
}
namespace quorlin::services {
class AuthController;
}

namespace quorlin::app {

// What the launch sequence and the start-up bootstrap read and write of the application state:
// the sign-in controller, the onboarding flag, the window's request, the model status,
// and the repositories and embedding service the bootstrap hands to the engines.
//
// Threads: GUI thread only.
class LaunchState {
public:
    virtual ~LaunchState() = default;

    virtual services::AuthController &auth() const = 0;
    virtual bool isOnboardingPresented() const = 0;
    // Asks the receiving window for the account settings page; an equal request already
    // waiting is not announced again.
    virtual void requestAccountSettings() = 0;

    virtual ModelStatus modelStatus() const = 0;
    virtual void setModelStatus(const ModelStatus &status) = 0;
    virtual void setModelFailureReason(const QString &reason) = 0;

    virtual const storage::SourceRepository &sourceRepository() const = 0;
    virtual const storage::WikiRepository &wikiRepository() const = 0;
    virtual search::EmbeddingService &embeddingService() const = 0;
    // Whether the database file was made in this launch (see AppDatabase::isNewFile): its rows
    // then say nothing about the files in the data root.
    virtual bool isDatabaseNew() const = 0;
};

} // namespace quorlin::app
