#pragma once

#include "processing/modeldownloader.h"
#include "services/cancellationtoken.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace quorlin::app {

// What the start-up model task needs of the model installer for one attempt. The program's is
// DownloadingModelInstaller; tests script failures with their own.
//
// Threads: the model task calls it from one worker thread at a time; cancel() from any thread.
class ModelInstaller {
public:
    using Manifest = processing::ModelManifest;
    using Failure = processing::ModelInstallError;

    virtual ~ModelInstaller() = default;

    // Where the manifest is fetched; empty when there is nothing to install.
    virtual QUrl manifestUrl() const = 0;
    virtual Result<Manifest, Failure> fetchManifest(const QUrl &url) = 0;
    // The folder the models are installed into, for the log.
    virtual QString modelsFolder() const = 0;
    // The embedding model's installed version (its marker); none when nothing is installed.
    virtual std::optional<QString> installedVersion() const = 0;
    // See ModelDownloader::installAll.
    virtual Result<void, Failure> installAll(const Manifest &manifest,
                                             const processing::ModelDownloader::ReadyAction &ready,
                                             const processing::ModelDownloader::ProgressHandler &progress) = 0;
    // Stops a fetch or download in progress (the partial archive stays for the next run); every
    // later call fails at once.
    virtual void cancel() = 0;
};

// The installer over ModelDownloader: the manifest at modelManifestUrl(), a new downloader for
// every attempt over the volume's real free space.
class DownloadingModelInstaller : public ModelInstaller {
public:
    explicit DownloadingModelInstaller(QString modelsFolder);

    QUrl manifestUrl() const override;
    Result<Manifest, Failure> fetchManifest(const QUrl &url) override;
    QString modelsFolder() const override { return m_modelsFolder; }
    std::optional<QString> installedVersion() const override;
    Result<void, Failure> installAll(const Manifest &manifest,
                                     const processing::ModelDownloader::ReadyAction &ready,
                                     const processing::ModelDownloader::ProgressHandler &progress) override;
    void cancel() override { m_token.cancel(); }

private:
    const QString m_modelsFolder;
    services::CancellationToken m_token;
};

} // namespace quorlin::app
