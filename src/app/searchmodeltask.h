#pragma once

#include "app/modelinstaller.h"
#include "app/modelstatus.h"
#include "platform/delayedcalls.h"
#include "search/embeddingerror.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quorlin::search {
class EmbeddingService;
}

namespace quorlin::app {

// Where the model task reads and writes the model status and the failure reason: the
// application state's fields, on the GUI thread.
struct ModelStatusAccess {
    std::function<ModelStatus()> status;
    std::function<void(const ModelStatus &)> setStatus;
    std::function<void(const QString &)> setFailureReason;
};

// The start-up task that brings the on-device search models up: at most three installation
// attempts (5 s, then 10 s apart on the given clock), then the embedding model is loaded once,
// and the model status is settled:
//
//   loading/idle --progress--> downloading(f) --progress--> downloading(f')
//   any but refining --model loaded--> refining(f of downloading, else 0) --task done--> ready
//   any --model failed to load--> failed          ready/failed: progress changes nothing
//
// A model that is missing once the installation failed is logged with the download's failure,
// not as one still being fetched.
//
// Only a lack of disk space ends the attempts early (its text becomes the failure reason). The
// model is loaded even when the installation gave up: a complete model of an earlier run still
// serves. The installer reports the embedding model in place before the reranker is fetched,
// and search is activated right then.
//
// Fetches, downloads and the load run on worker threads; their results and the progress come
// back by queued calls. Threads: GUI thread only (asserted).
class SearchModelTask : public QObject {
    Q_OBJECT

public:
    static constexpr int maxAttempts = 3;

    // afterLoad runs on the GUI thread once the embedding model has loaded (the backfills of
    // missing vectors). The embedding service and the clock must outlive the task.
    SearchModelTask(ModelStatusAccess status, std::shared_ptr<ModelInstaller> installer,
                    search::EmbeddingService &embeddingService, platform::DelayedCalls &clock,
                    std::function<void()> afterLoad, QObject *parent = nullptr);
    // Stops the installer and waits for the worker threads, which use the embedding service.
    ~SearchModelTask() override;

    // Starts the first attempt. Call once.
    void start();

    // Stops an installation in progress for good (at quit): no further attempt or retry.
    void stop();

    // Loads the embedding model once per task; later calls do nothing.
    void activateSearch();
    bool isActivationStarted() const { return m_activationStarted; }

    // The status after a download progress report; an absent fraction counts as 1.0.
    static ModelStatus progressApplied(const ModelStatus &status, std::optional<double> fraction);

Q_SIGNALS:
    // The task is over: installed or given up, the load finished, the status settled.
    void finished();

private:
    void attempt();
    void attemptFinished(const Result<void, ModelInstaller::Failure> &installed);
    void installationEnded();
    void activationFinished(const Result<void, search::EmbeddingError> &loaded);
    void settleWhenDone();

    ModelStatusAccess m_status;
    std::shared_ptr<ModelInstaller> m_installer;
    search::EmbeddingService &m_embeddingService;
    platform::DelayedCalls &m_clock;
    std::function<void()> m_afterLoad;

    // The description of the last attempt's failure; empty once an attempt succeeded.
    QString m_installFailure;
    int m_attempt = 1;
    bool m_stopped = false;
    bool m_installationEnded = false;
    bool m_activationStarted = false;
    bool m_activationDone = false;
    bool m_settled = false;
    QFuture<void> m_installRun;
    QFuture<void> m_loadRun;
};

} // namespace quorlin::app
