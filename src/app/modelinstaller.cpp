/*
 * Passes the installer interface's calls on to ModelDownloader, giving the manifest fetch and the
 * install the same cancellation token, so one cancel() reaches whichever of them is running.
 */
#include "app/modelinstaller.h"

namespace quorlin::app {

DownloadingModelInstaller::DownloadingModelInstaller(QString modelsFolder)
    : m_modelsFolder(std::move(modelsFolder))
{
}

QUrl DownloadingModelInstaller::manifestUrl() const
{
    return processing::modelManifestUrl();
}

Result<ModelInstaller::Manifest, ModelInstaller::Failure>
DownloadingModelInstaller::fetchManifest(const QUrl &url)
{
    return processing::ModelDownloader::fetchManifest(url, m_token);
}

std::optional<QString> DownloadingModelInstaller::installedVersion() const
{
    return processing::ModelDownloader::readVersionMarker(
        m_modelsFolder, processing::ModelDownloader::modelMarker);
}

Result<void, ModelInstaller::Failure>
DownloadingModelInstaller::installAll(const Manifest &manifest,
                                      const processing::ModelDownloader::ReadyAction &ready,
                                      const processing::ModelDownloader::ProgressHandler &progress)
{
    // The downloader lives for this one attempt, so the next attempt starts with a new one and
    // shares only the folder and the token with it.
    processing::ModelDownloader downloader(m_modelsFolder, &platform::availableBytes, m_token);
    return downloader.installAll(manifest, ready, progress);
}

} // namespace quorlin::app
