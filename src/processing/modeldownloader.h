#pragma once

#include "platform/diskspace.h"
#include "processing/modelinstallerror.h"
#include "processing/modelmanifest.h"
#include "services/cancellationtoken.h"

#include <QString>

#include <functional>
#include <mutex>
#include <optional>

namespace quorlin::processing {

// Downloads, verifies, unpacks and marks the on-device models in the models folder:
//
//   ".model-version", ".reranker-version"  the installed versions, written after the files
//   ".incoming/<version>.zip"              the archive being downloaded; resumed from its size
//   ".staging/"                            the unpacked archive before its entries are moved
//   the archive's top-level entries        replaced as a whole, the rest of the folder kept
//
// It lives above both the HTTP client (services) and the models it installs (search), which sit
// side by side in the layer order and may not include each other.
//
// Downloads append only bytes that continue the partial archive: a 206 answer whose
// "content-range" starts at the requested offset, or a 200 answer (which restarts the archive
// from byte 0 when a range was asked for). Any other answer writes nothing.
//
// Threads: any thread; every public operation blocks and runs one at a time (a mutex). The
// progress handler is called on the calling thread.
class ModelDownloader {
public:
    // The names the installer's callers know these types by.
    using Manifest = ModelManifest;
    using Bundle = ModelBundle;
    using Failure = ModelInstallError;

    // The overall fraction of this run's download, 0 to 1.
    using ProgressHandler = std::function<void(double fraction)>;
    // Runs once the embedding model is in place, before any reranker byte is requested.
    using ReadyAction = std::function<void()>;
    // Bytes available on the volume of a folder, nothing when unknown.
    using SpaceProbe = std::function<std::optional<qint64>(const QString &folder)>;

    static inline const QString modelMarker = QStringLiteral(".model-version");
    static inline const QString rerankerMarker = QStringLiteral(".reranker-version");
    // Room kept free beyond the archives and their unpacked copies: 300 MiB.
    static constexpr qint64 spaceMargin = 314572800;
    static constexpr int downloadIdleTimeoutSeconds = 60;

    // Touches no file. space defaults to the volume's real free space (statvfs); an empty probe
    // skips the free-space rule. The token stops a download in progress (network error, the
    // partial archive kept).
    explicit ModelDownloader(QString modelsFolder, SpaceProbe space = &platform::availableBytes,
                             services::CancellationToken token = {});

    // Fetches the manifest at url (see modelManifestUrl()), never from a cache, within 60
    // seconds of silence. The status is not looked at: an error page fails as a manifest that
    // is not JSON (invalidManifest). Transport failures give network.
    static Result<ModelManifest, ModelInstallError> fetchManifest(
        const QUrl &url, const services::CancellationToken &token = {});

    // The trimmed text of folder/markerName; nothing when missing or not UTF-8.
    static std::optional<QString> readVersionMarker(const QString &folder,
                                                    const QString &markerName);

    // Installs whatever the manifest names that its marker does not: the embedding model first,
    // then onEmbeddingReady (also when the model was already current), then the reranker.
    // Returns success only when every marker equals the manifest's versions. Fails with
    // notEnoughSpace before any byte is downloaded when the folder's volume lacks room for what
    // remains to be written: the parts of the archives not yet in ".incoming", the larger
    // unpacked copy and spaceMargin; an unknown free space does not stop it.
    Result<void, ModelInstallError> installAll(const ModelManifest &manifest,
                                               const ReadyAction &onEmbeddingReady,
                                               const ProgressHandler &progress);

    // One component: download (resuming), verify, unpack and mark. Progress runs from
    // offset / total to (offset + weight) / total.
    Result<void, ModelInstallError> installEmbeddingModel(const ModelManifest &manifest,
                                                          const ProgressHandler &progress,
                                                          qint64 weight, qint64 total);
    Result<void, ModelInstallError> installReranker(const ModelBundle &bundle,
                                                    const QString &markerName,
                                                    const ProgressHandler &progress,
                                                    qint64 offset, qint64 weight, qint64 total);

    // Unpacks the archive with the unzip tool into ".staging", refuses symbolic links, entries
    // outside it and top-level entries named like the installer's own (".staging", ".incoming",
    // the two markers) as unsafeArchive, replaces the same-named top-level entries of the models
    // folder (and the compiled form "<stem>.compiled.pt" of every new "<stem>.pt") and writes the
    // marker last. Nothing is moved and no marker written when anything before the moves fails,
    // and ".staging" is then removed. unzip gets no input; a full disk while unpacking fails
    // with fileSystem, and so does a set cancellation token (unzip is stopped).
    Result<void, ModelInstallError> installArchive(const QString &archivePath,
                                                   const QString &version,
                                                   const QString &markerName);

    // The size of a file, 0 when it is missing or unreadable.
    static qint64 fileSize(const QString &path);
    // The SHA-256 of a file as 64 lower-case hexadecimal digits, read in 4 MiB chunks.
    static Result<QString, ModelInstallError> sha256Hex(const QString &path);

    // The unpacking program; tests replace it. Default "unzip", found on PATH.
    void setUnzipProgram(const QString &program) { m_unzipProgram = program; }

    QString modelsFolder() const { return m_modelsFolder; }

private:
    Result<void, ModelInstallError> installComponent(const ModelBundle &bundle,
                                                     const QString &markerName,
                                                     const ProgressHandler &progress,
                                                     qint64 offset, qint64 weight, qint64 total);
    Result<void, ModelInstallError> download(const ModelBundle &bundle, const QString &archivePath,
                                             const std::function<void(qint64)> &onSize);
    Result<void, ModelInstallError> checkSpace(qint64 need) const;
    // ".incoming/<version>.zip" in the models folder.
    QString incomingArchive(const ModelBundle &bundle) const;
    // The bytes of the bundle's archive not yet downloaded.
    qint64 remainingBytes(const ModelBundle &bundle) const;
    Result<void, ModelInstallError> createModelsFolder() const;
    bool isCurrent(const QString &markerName, const QString &version) const;

    const QString m_modelsFolder;
    const SpaceProbe m_space;
    const services::CancellationToken m_token;
    QString m_unzipProgram = QStringLiteral("unzip");
    std::recursive_mutex m_mutex; // held by every public operation; they call each other
};

} // namespace quorlin::processing
