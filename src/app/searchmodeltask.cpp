#include "app/searchmodeltask.h"

#include "platform/log.h"
#include "platform/threading.h"
#include "platform/workpool.h"
#include "search/embeddingservice.h"

#include <QMetaObject>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>

namespace quorlin::app {

namespace {

using Failure = ModelInstaller::Failure;

void logFailure(const Failure &failure)
{
    logInfo(QStringLiteral("Model download failed: ") + failure.description());
}

// One attempt, on a worker thread: manifest, the starting line when the installed version is
// not the manifest's, then the installer, which skips what is already current.
Result<void, Failure> installOnce(ModelInstaller &installer,
                                  const processing::ModelDownloader::ReadyAction &ready,
                                  const processing::ModelDownloader::ProgressHandler &progress)
{
    const QUrl url = installer.manifestUrl();
    if (url.isEmpty())
        return {};
    const auto manifest = installer.fetchManifest(url);
    if (!manifest) {
        logFailure(manifest.error());
        return fail(manifest.error());
    }
    const QString version = manifest->model.version;
    if (installer.installedVersion() != version)
        logInfo(QStringLiteral("Model download starting: %1, %2 MB → %3")
                    .arg(version)
                    .arg(manifest->model.bytes / 1000000)
                    .arg(installer.modelsFolder()));
    const auto installed = installer.installAll(*manifest, ready, progress);
    if (!installed) {
        logFailure(installed.error());
        return fail(installed.error());
    }
    QString line = QStringLiteral("Models ready: ") + version;
    if (manifest->reranker)
        line += QStringLiteral(" + ") + manifest->reranker->version;
    logInfo(line);
    return {};
}

} // namespace

SearchModelTask::SearchModelTask(ModelStatusAccess status, std::shared_ptr<ModelInstaller> installer,
                                 search::EmbeddingService &embeddingService,
                                 platform::DelayedCalls &clock, std::function<void()> afterLoad,
                                 QObject *parent)
    : QObject(parent), m_status(std::move(status)), m_installer(std::move(installer)),
      m_embeddingService(embeddingService), m_clock(clock), m_afterLoad(std::move(afterLoad))
{
}

SearchModelTask::~SearchModelTask()
{
    m_installer->cancel();
    platform::dropOrWaitFor(m_installRun);
    platform::dropOrWaitFor(m_loadRun);
}

void SearchModelTask::start()
{
    Q_ASSERT(isGuiThread());
    attempt();
}

void SearchModelTask::stop()
{
    Q_ASSERT(isGuiThread());
    m_stopped = true;
    m_installer->cancel();
}

void SearchModelTask::attempt()
{
    if (m_stopped)
        return;
    // The worker reports back through queued calls; the destructor waits for it, so this object
    // outlives every call made from there.
    processing::ModelDownloader::ReadyAction ready = [this] {
        QMetaObject::invokeMethod(this, &SearchModelTask::activateSearch, Qt::QueuedConnection);
    };
    processing::ModelDownloader::ProgressHandler progress = [this](double fraction) {
        QMetaObject::invokeMethod(
            this,
            [this, fraction] {
                m_status.setStatus(progressApplied(m_status.status(), fraction));
            },
            Qt::QueuedConnection);
    };
    // The outcome is posted from the worker itself, before the run finishes: a continuation would
    // run after the destructor's wait had already returned.
    m_installRun = QtConcurrent::run(&platform::workPool(), [this, installer = m_installer, ready, progress] {
        const Result<void, Failure> installed = installOnce(*installer, ready, progress);
        QMetaObject::invokeMethod(
            this, [this, installed] { attemptFinished(installed); }, Qt::QueuedConnection);
    });
}

void SearchModelTask::attemptFinished(const Result<void, Failure> &installed)
{
    if (m_stopped)
        return;
    if (installed) {
        m_installFailure.clear();
        return installationEnded();
    }
    m_installFailure = installed.error().description();
    if (installed.error().kind() == Failure::Kind::notEnoughSpace) {
        // Retrying cannot make room; the reason is shown with the status instead.
        m_status.setFailureReason(installed.error().description());
        return installationEnded();
    }
    if (m_attempt >= maxAttempts) {
        logInfo(QStringLiteral("Model download gave up — 다음 실행에 이어받습니다"));
        return installationEnded();
    }
    const std::chrono::seconds pause(5 << (m_attempt - 1));
    m_clock.callLater(pause, this, [this] {
        if (m_stopped)
            return;
        ++m_attempt;
        logInfo(QStringLiteral("Model download retry %1/%2").arg(m_attempt).arg(maxAttempts));
        attempt();
    });
}

void SearchModelTask::installationEnded()
{
    activateSearch();
    m_installationEnded = true;
    settleWhenDone();
}

void SearchModelTask::activateSearch()
{
    Q_ASSERT(isGuiThread());
    if (m_activationStarted)
        return;
    m_activationStarted = true;
    m_loadRun = QtConcurrent::run(&platform::workPool(), [this, service = &m_embeddingService] {
        const Result<void, search::EmbeddingError> loaded = service->load();
        QMetaObject::invokeMethod(
            this, [this, loaded] { activationFinished(loaded); }, Qt::QueuedConnection);
    });
}

void SearchModelTask::activationFinished(const Result<void, search::EmbeddingError> &loaded)
{
    if (loaded) {
        logInfo(QStringLiteral("Embedding model (bge-m3) loaded"));
        const ModelStatus status = m_status.status();
        if (status.kind() != ModelStatus::Kind::refining)
            m_status.setStatus(ModelStatus::refining(
                status.kind() == ModelStatus::Kind::downloading ? status.progress() : 0.0));
        if (m_afterLoad)
            m_afterLoad();
    } else {
        // A model missing after the installation failed is not one still being fetched: the
        // download's own failure says why.
        const bool notFetched = loaded.error().kind() == search::EmbeddingError::Kind::modelNotFound
                                && !m_installFailure.isEmpty();
        logInfo(QStringLiteral("Embedding model unavailable (")
                + (notFetched ? m_installFailure : loaded.error().description()) + QStringLiteral(")"));
        m_status.setStatus(ModelStatus::failed());
    }
    m_activationDone = true;
    settleWhenDone();
}

void SearchModelTask::settleWhenDone()
{
    if (!m_installationEnded || !m_activationDone || m_settled)
        return;
    m_settled = true;
    if (m_status.status().kind() == ModelStatus::Kind::refining)
        m_status.setStatus(ModelStatus::ready());
    Q_EMIT finished();
}

ModelStatus SearchModelTask::progressApplied(const ModelStatus &status, std::optional<double> fraction)
{
    const double value = fraction.value_or(1.0);
    switch (status.kind()) {
    case ModelStatus::Kind::downloading:
    case ModelStatus::Kind::idle:
    case ModelStatus::Kind::loading:
        return ModelStatus::downloading(value);
    case ModelStatus::Kind::refining:
        return ModelStatus::refining(value);
    case ModelStatus::Kind::ready:
    case ModelStatus::Kind::failed:
        break;
    }
    return status;
}

} // namespace quorlin::app
