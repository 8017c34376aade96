/*
 * Brings model archives named by a manifest into one models folder and records each component's
 * version in a marker file there. installAll handles the embedding model first and the reranker
 * second; both pass through installComponent, which continues the archive in ".incoming", checks
 * its size and SHA-256, and hands it to installArchive. That method unpacks into ".staging",
 * inspects the result, moves it into place and writes the marker last, so the marker names a
 * version only after its files were moved. The locked methods call one another on the same thread,
 * so m_mutex has to be recursive.
 */
#include "processing/modeldownloader.h"

#include "platform/utf8.h"
#include "services/httpclient.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace quorlin::processing {

namespace {

const QString incomingName = QStringLiteral(".incoming");
const QString stagingName = QStringLiteral(".staging");
const QString packageSuffix = QStringLiteral(".pt");
// Ends in packageSuffix as well: "a.compiled.pt" passes a test for ".pt", so code looking for
// plain packages has to rule this suffix out too.
const QString compiledSuffix = QStringLiteral(".compiled.pt");
// The archive is hashed in pieces of 4 MiB, so memory use does not grow with its size.
constexpr qint64 hashChunkBytes = 4194304;
constexpr int manifestTimeoutSeconds = 60;
// unzip needs far less than this; a hung tool must not hold the installer for ever.
constexpr int unzipTimeoutMilliseconds = 30 * 60 * 1000;

// Takes a file, a whole folder tree or a symbolic link (the link itself, not its target); a path
// that does not exist is no error. Failures are dropped, so a caller that depends on the path
// being gone learns of it only from its next step.
void removeQuietly(const QString &path)
{
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(path).toStdString()),
                                ignored);
}

// Does not follow links, so a symbolic link whose target is missing still counts as existing and
// gets cleared before a move.
bool exists(const QString &path)
{
    std::error_code ignored;
    return std::filesystem::exists(
        std::filesystem::symlink_status(QFile::encodeName(path).toStdString(), ignored));
}

// The first byte offset of a "content-range: bytes <first>-<last>/<size>" value; -1 otherwise.
qint64 rangeStart(const QByteArray &value)
{
    const QByteArray text = value.trimmed();
    if (!text.startsWith("bytes "))
        return -1;
    const qsizetype dash = text.indexOf('-', 6);
    if (dash < 0)
        return -1;
    bool ok = false;
    const qint64 first = text.mid(6, dash - 6).trimmed().toLongLong(&ok);
    return ok && first >= 0 ? first : -1;
}

// How long each wait for unzip lasts before the cancellation token is looked at again.
constexpr int unzipWaitSliceMilliseconds = 100;
// unzip's exit status when the disk was full while it wrote.
constexpr int unzipDiskFullStatus = 50;

// Runs the unzip tool; the exit status, or an error when it could not be run to its end (not
// started, cancelled, timed out, killed). unzip reads no input: asked whether to go on after a
// write error, it finds none and stops instead of waiting for an answer.
Result<int, ModelInstallError> runUnzip(const QString &program, const QStringList &arguments,
                                        const services::CancellationToken &token,
                                        QByteArray *output = nullptr)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    // Without a buffer to fill, the output is discarded rather than collected in memory.
    if (!output)
        process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted())
        return fail(ModelInstallError::fileSystem(QStringLiteral("unzip could not be started: ")
                                                  + process.errorString()));
    // QProcess keeps reading the output while it waits, so a long listing cannot block the tool.
    int waited = 0;
    while (!process.waitForFinished(unzipWaitSliceMilliseconds)) {
        // Counts slices rather than clock time: the limit of 1800000 ms is reached after 18000
        // slices of 100 ms.
        waited += unzipWaitSliceMilliseconds;
        // waitForFinished also returns false when the process has already ended; this tells that
        // case from a slice that merely ran out.
        if (process.state() == QProcess::NotRunning)
            break;
        const bool cancelled = token.isCancelled();
        if (cancelled || waited >= unzipTimeoutMilliseconds) {
            process.kill();
            // Gives the killed process time to end before the caller deletes the folder it was
            // writing into.
            process.waitForFinished();
            return fail(ModelInstallError::fileSystem(cancelled ? QStringLiteral("unzip was stopped")
                                                                : QStringLiteral("unzip did not finish")));
        }
    }
    if (output)
        *output = process.readAllStandardOutput();
    // The exit code means something only after a normal exit, so a crash is turned into an error
    // before the code is read.
    if (process.exitStatus() != QProcess::NormalExit)
        return fail(ModelInstallError::fileSystem(QStringLiteral("unzip did not finish")));
    // A status other than 0 is still a value here, not an error; the caller decides what it means.
    return process.exitCode();
}

// True when a member name of the archive would land outside the folder it is unpacked into.
bool leavesFolder(const QString &name)
{
    // A leading slash makes the name absolute. A backslash is refused wherever it stands, since it
    // could act as a separator that the split below does not see.
    if (name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return true;
    // Whole path parts are compared, so "a/../b" is refused while "a..b/c" passes.
    const QStringList parts = name.split(QLatin1Char('/'));
    return parts.contains(QStringLiteral(".."));
}

} // namespace

// The token kept here reaches the archive transfer and both unzip runs; fetchManifest takes its
// own with each call.
ModelDownloader::ModelDownloader(QString modelsFolder, SpaceProbe space,
                                 services::CancellationToken token)
    : m_modelsFolder(std::move(modelsFolder)), m_space(std::move(space)), m_token(std::move(token))
{
}

Result<ModelManifest, ModelInstallError> ModelDownloader::fetchManifest(
    const QUrl &url, const services::CancellationToken &token)
{
    services::HttpRequest request = services::HttpRequest::get(url, manifestTimeoutSeconds);
    // Asks caches on the way for a fresh copy, as a stored manifest would hide a newly published
    // version.
    request.setHeader("Cache-Control", "no-cache");
    request.setHeader("Pragma", "no-cache");
    const auto response = services::HttpClient().send(request, token);
    if (!response)
        return fail(ModelInstallError::network(response.error().detail));
    return ModelManifest::parse(response->body);
}

// A marker that is missing, unreadable or not valid UTF-8 gives none, which isCurrent treats as
// not installed. Trimming lets a marker with a trailing newline still match.
std::optional<QString> ModelDownloader::readVersionMarker(const QString &folder,
                                                          const QString &markerName)
{
    QFile file(QDir(folder).filePath(markerName));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // readAll returns whatever it got before a failure, and such a fragment must not be taken for
    // a version.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    const std::optional<QString> text = platform::decodeUtf8Strict(bytes);
    if (!text)
        return std::nullopt;
    return text->trimmed();
}

// Compares the marker alone and does not look at the model files. The test is for equality, not
// order, so a manifest that names an older version also leads to an install.
bool ModelDownloader::isCurrent(const QString &markerName, const QString &version) const
{
    const auto marker = readVersionMarker(m_modelsFolder, markerName);
    return marker && *marker == version;
}

// Passes when there is no probe or the probe has no answer: only a known shortage stops an
// install. Having exactly the needed amount is enough.
Result<void, ModelInstallError> ModelDownloader::checkSpace(qint64 need) const
{
    if (!m_space)
        return {};
    const std::optional<qint64> available = m_space(m_modelsFolder);
    if (available && *available < need)
        return fail(ModelInstallError::notEnoughSpace(need, *available));
    return {};
}

// The version is part of the name, so a partial archive of one version is not continued with the
// bytes of another.
QString ModelDownloader::incomingArchive(const ModelBundle &bundle) const
{
    return QDir(m_modelsFolder).filePath(incomingName + QLatin1Char('/') + bundle.version
                                         + QStringLiteral(".zip"));
}

// With 1000 bytes in the manifest and 400 on disk this is 600; a file larger than the manifest
// says gives 0 rather than a negative need.
qint64 ModelDownloader::remainingBytes(const ModelBundle &bundle) const
{
    // The part of the archive already in ".incoming" takes no more room.
    return std::max<qint64>(bundle.bytes - fileSize(incomingArchive(bundle)), 0);
}

Result<void, ModelInstallError> ModelDownloader::createModelsFolder() const
{
    if (!QDir().mkpath(m_modelsFolder))
        return fail(ModelInstallError::fileSystem(QStringLiteral("cannot create the models folder")));
    return {};
}

Result<void, ModelInstallError> ModelDownloader::installAll(const ModelManifest &manifest,
                                                            const ReadyAction &onEmbeddingReady,
                                                            const ProgressHandler &progress)
{
    // Held for the whole run, the ready action and the progress calls included, so neither may
    // wait for another thread that needs this lock.
    std::lock_guard lock(m_mutex);
    const bool modelCurrent = isCurrent(modelMarker, manifest.model.version);
    const bool rerankerNeeded =
        manifest.reranker && !isCurrent(rerankerMarker, manifest.reranker->version);
    // A manifest built in code skips parse(); sizes below 1 would otherwise end the run early
    // and look like success.
    if ((!modelCurrent && manifest.model.bytes < 1) || (rerankerNeeded && manifest.reranker->bytes < 1))
        return fail(ModelInstallError::invalidManifest(QStringLiteral("a size is below 1")));

    // The ready action runs even though nothing was installed, and before the reranker starts, so
    // embedding need not wait for that download.
    if (modelCurrent) {
        if (onEmbeddingReady)
            onEmbeddingReady();
        if (!rerankerNeeded)
            return {};
        // The component install makes the folder and checks the space itself.
        const qint64 b = manifest.reranker->bytes;
        // With offset 0 and both weight and total equal to b, the reranker alone fills the
        // progress range from 0 to 1.
        return installReranker(*manifest.reranker, rerankerMarker, progress, 0, b, b);
    }

    const qint64 a = manifest.model.bytes;
    const qint64 b = rerankerNeeded ? manifest.reranker->bytes : 0;
    const qint64 total = a + b;
    if (auto created = createModelsFolder(); !created)
        return created;
    const qint64 toDownload =
        remainingBytes(manifest.model) + (rerankerNeeded ? remainingBytes(*manifest.reranker) : 0);
    // Unpacked files are counted at their archive's size. With a = 300, b = 100 and nothing on
    // disk the need is 400 + 300 = 700 plus the margin. That covers the model's step (archive and
    // unpacked files, 600) and the reranker's step after it (300 + 200 = 500).
    if (auto space = checkSpace(toDownload + std::max(a, b) + spaceMargin); !space)
        return space;
    if (auto installed = installEmbeddingModel(manifest, progress, a, total); !installed)
        return installed;
    // Called before the reranker is tried, so a reranker failure returned below does not take back
    // the embedding model's readiness.
    if (onEmbeddingReady)
        onEmbeddingReady();
    if (rerankerNeeded)
        return installReranker(*manifest.reranker, rerankerMarker, progress, a, b, total);
    return {};
}

Result<void, ModelInstallError> ModelDownloader::installEmbeddingModel(
    const ModelManifest &manifest, const ProgressHandler &progress, qint64 weight, qint64 total)
{
    std::lock_guard lock(m_mutex);
    return installComponent(manifest.model, modelMarker, progress, 0, weight, total);
}

Result<void, ModelInstallError> ModelDownloader::installReranker(const ModelBundle &bundle,
                                                                 const QString &markerName,
                                                                 const ProgressHandler &progress,
                                                                 qint64 offset, qint64 weight,
                                                                 qint64 total)
{
    std::lock_guard lock(m_mutex);
    return installComponent(bundle, markerName, progress, offset, weight, total);
}

// Takes no lock itself; installEmbeddingModel and installReranker hold m_mutex around it. When the
// version is already current it returns without any progress report.
Result<void, ModelInstallError> ModelDownloader::installComponent(const ModelBundle &bundle,
                                                                  const QString &markerName,
                                                                  const ProgressHandler &progress,
                                                                  qint64 offset, qint64 weight,
                                                                  qint64 total)
{
    if (isCurrent(markerName, bundle.version))
        return {};
    if (bundle.bytes < 1)
        return fail(ModelInstallError::invalidManifest(QStringLiteral("a size is below 1")));
    const double denominator = double(std::max<qint64>(total, 1));
    // Maps this component's 0 to 1 onto its share of the whole run. With offset 300, weight 100
    // and total 400 the reports go from 0.75 to 1.0. The cap keeps an archive larger than
    // announced from running past the share.
    const auto report = [&](double fraction) {
        if (progress)
            progress((std::min(fraction, 1.0) * double(weight) + double(offset)) / denominator);
    };

    if (auto created = createModelsFolder(); !created)
        return created;
    if (auto space = checkSpace(remainingBytes(bundle) + bundle.bytes + spaceMargin); !space)
        return space;
    const QString incoming = QDir(m_modelsFolder).filePath(incomingName);
    if (!QDir().mkpath(incoming))
        return fail(ModelInstallError::fileSystem(QStringLiteral("cannot create .incoming")));
    const QString archive = incomingArchive(bundle);

    const qint64 existing = fileSize(archive);
    // A file of full size skips the download and goes straight to the checksum, which also catches
    // one that is too long.
    if (existing >= bundle.bytes) {
        report(1.0);
    } else {
        report(double(existing) / double(bundle.bytes));
        auto downloaded = download(bundle, archive, [&](qint64 onDisk) {
            report(double(onDisk) / double(bundle.bytes));
        });
        if (!downloaded)
            return downloaded;
        const qint64 size = fileSize(archive);
        // The transfer can end without an error and still be short. The partial file stays, and
        // the next run continues from its end.
        if (size < bundle.bytes)
            return fail(ModelInstallError::incomplete(size, bundle.bytes));
        report(1.0);
    }

    // Hashed from disk once complete, because the first part of a resumed archive may come from an
    // earlier run.
    auto digest = sha256Hex(archive);
    if (!digest)
        return fail(digest.error());
    // sha256Hex gives lower-case digits, so a manifest written in capitals has to be lowered
    // before the comparison.
    const QString expected = bundle.sha256.toLower();
    if (*digest != expected) {
        // Left in place, a wrong file of full size would skip the download on every later run and
        // fail here again.
        QFile::remove(archive);
        return fail(ModelInstallError::checksumMismatch(expected, *digest));
    }
    report(1.0);
    // A failure here keeps the checked archive in ".incoming", so another attempt can unpack it
    // without downloading it again.
    if (auto installed = installArchive(archive, bundle.version, markerName); !installed)
        return installed;
    removeQuietly(incoming);
    return {};
}

Result<void, ModelInstallError> ModelDownloader::download(const ModelBundle &bundle,
                                                          const QString &archivePath,
                                                          const std::function<void(qint64)> &onSize)
{
    QFile file(archivePath);
    // Unbuffered, so a failed write shows at once and stops the transfer.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return fail(ModelInstallError::fileSystem(QStringLiteral("cannot open the archive: ")
                                                  + file.errorString()));
    // What an earlier run left behind sets the resume point; 0 means a new file and no range
    // header.
    const qint64 offset = file.size();
    qint64 onDisk = offset;

    services::HttpRequest request =
        services::HttpRequest::get(bundle.url, downloadIdleTimeoutSeconds);
    request.followRedirects = true;
    if (offset > 0)
        request.rangeFrom = offset;

    // Set by the callbacks when they stop the transfer, to keep the exact cause.
    std::optional<ModelInstallError> refused;
    const auto onHead = [&](const services::HttpResponse &head) {
        // The range has to start exactly at the end of the file: writes are appended, so any other
        // start would leave a gap or repeat bytes.
        if (head.status == 206
            && rangeStart(head.headers.value("content-range")) == offset)
            return true;
        if (head.status == 200) {
            // The server sent the whole archive: what is on disk would be repeated.
            if (offset > 0 && !file.resize(0)) {
                refused = ModelInstallError::fileSystem(QStringLiteral("cannot restart the archive"));
                return false;
            }
            onDisk = 0;
            return true;
        }
        // Any other status is refused before its body arrives, so an error page is not appended to
        // the archive.
        refused = ModelInstallError::serverStatus(
            head.status, QStringLiteral("the answer does not continue the archive"));
        return false;
    };
    const auto onChunk = [&](const char *data, qint64 size) {
        // A short write counts as a failure, since going on after it would leave a hole in the
        // archive's bytes.
        if (file.write(data, size) != size) {
            refused = ModelInstallError::fileSystem(QStringLiteral("cannot write the archive: ")
                                                    + file.errorString());
            return false;
        }
        onDisk += size;
        onSize(onDisk);
        return true;
    };
    const auto response = services::HttpClient().download(request, onHead, onChunk, m_token);
    file.close();
    // The callbacks' own reason is looked at first, ahead of the client's account of a transfer
    // that was stopped.
    if (refused)
        return fail(*refused);
    if (!response)
        return fail(ModelInstallError::network(response.error().detail));
    if (!response->isSuccess())
        return fail(ModelInstallError::serverStatus(response->status,
                                                    QStringLiteral("the server refused the archive")));
    if (file.error() != QFileDevice::NoError)
        return fail(ModelInstallError::fileSystem(QStringLiteral("cannot close the archive")));
    return {};
}

Result<void, ModelInstallError> ModelDownloader::installArchive(const QString &archivePath,
                                                                const QString &version,
                                                                const QString &markerName)
{
    std::lock_guard lock(m_mutex);
    const QDir folder(m_modelsFolder);
    // Lies inside the models folder so that the renames below stay on one file system; a rename
    // cannot cross to another.
    const QString staging = folder.filePath(stagingName);
    // Leftovers of an interrupted install would otherwise be moved into place along with the new
    // files.
    removeQuietly(staging);
    if (!QDir().mkpath(staging))
        return fail(ModelInstallError::fileSystem(QStringLiteral("cannot create .staging")));
    const auto failAndClean = [&](const ModelInstallError &error) {
        removeQuietly(staging);
        return Result<void, ModelInstallError>(fail(error));
    };

    // Names that climb out of the staging folder are refused before anything is written.
    QByteArray listing;
    // "-Z1" prints bare member names, one to a line; the piece after the last newline is empty and
    // is skipped in the loop.
    auto listed = runUnzip(m_unzipProgram, {QStringLiteral("-Z1"), archivePath}, m_token, &listing);
    if (!listed)
        return failAndClean(listed.error());
    if (*listed != 0)
        return failAndClean(ModelInstallError::unpackFailed(*listed));
    for (const QByteArray &line : listing.split('\n')) {
        const QString name = QString::fromUtf8(line);
        if (!name.isEmpty() && leavesFolder(name))
            return failAndClean(ModelInstallError::unsafeArchive(name));
    }

    // "-o" overwrites without asking, which matters because standard input is empty and a question
    // could not be answered.
    auto status = runUnzip(m_unzipProgram, {QStringLiteral("-q"), QStringLiteral("-o"),
                                            archivePath, QStringLiteral("-d"), staging},
                           m_token);
    if (!status)
        return failAndClean(status.error());
    if (*status == unzipDiskFullStatus)
        return failAndClean(ModelInstallError::fileSystem(
            QStringLiteral("the disk became full while unpacking the archive")));
    // Any other status fails the install, including 1, which unzip uses for mere warnings.
    if (*status != 0)
        return failAndClean(ModelInstallError::unpackFailed(*status));

    // What was unpacked must be plain files and folders inside the staging folder.
    const QString stagingRoot = QFileInfo(staging).canonicalFilePath();
    if (stagingRoot.isEmpty())
        return failAndClean(ModelInstallError::fileSystem(QStringLiteral("cannot list .staging")));
    // Hidden and System bring in dot files and broken links, which the plain filter would pass
    // over. Links are not followed during the walk.
    QDirIterator walk(staging, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QFileInfo entry(walk.next());
        const QString where = entry.canonicalFilePath();
        // canonicalFilePath is empty for a dangling link. The added slash matters: without it a
        // sibling such as ".staging2" would count as inside ".staging".
        if (entry.isSymLink() || where.isEmpty()
            || !where.startsWith(stagingRoot + QLatin1Char('/')))
            return failAndClean(ModelInstallError::unsafeArchive(
                QDir(staging).relativeFilePath(entry.filePath())));
    }

    // Lists the top level only, dot files included; each folder found here is later moved as a
    // whole.
    std::error_code listError;
    std::filesystem::directory_iterator listingIterator(
        QFile::encodeName(staging).toStdString(), listError);
    QStringList names;
    for (; !listError && listingIterator != std::filesystem::directory_iterator();
         listingIterator.increment(listError))
        names << QFile::decodeName(QByteArray::fromStdString(listingIterator->path().filename()));
    // Without a listing the marker would claim files that were never moved.
    if (listError)
        return failAndClean(ModelInstallError::fileSystem(QStringLiteral("cannot list .staging")));
    names.sort();
    // These macOS leftovers only drop out of the list of moves; they disappear when the staging
    // folder is removed.
    names.removeAll(QStringLiteral("__MACOSX"));
    names.removeAll(QStringLiteral(".DS_Store"));
    // The installer's own names: moving one would plant a marker, or delete the staging folder
    // or the downloaded archive in the middle of the install.
    for (const QString &name : names) {
        if (name == stagingName || name == incomingName || name == modelMarker
            || name == rerankerMarker)
            return failAndClean(ModelInstallError::unsafeArchive(name));
    }

    // A compiled form made from an older package would be loaded instead of the new package.
    const QSet<QString> arriving(names.cbegin(), names.cend());
    for (const QString &name : names) {
        if (!name.endsWith(packageSuffix) || name.endsWith(compiledSuffix))
            continue;
        // If "a.pt" arrives without "a.compiled.pt", the compiled file already in the models
        // folder is deleted. If both arrive, the move below replaces it.
        const QString compiled = name.chopped(packageSuffix.size()) + compiledSuffix;
        if (!arriving.contains(compiled))
            removeQuietly(folder.filePath(compiled));
    }

    for (const QString &name : names) {
        const QString target = folder.filePath(name);
        // A rename cannot replace a folder that still has entries, so the old one is removed
        // first.
        if (exists(target))
            removeQuietly(target);
        std::error_code moveError;
        std::filesystem::rename(QFile::encodeName(QDir(staging).filePath(name)).toStdString(),
                                QFile::encodeName(target).toStdString(), moveError);
        // Entries moved so far stay and the marker is not rewritten. The next call begins by
        // clearing the staging folder left here.
        if (moveError)
            return fail(ModelInstallError::fileSystem(QStringLiteral("cannot move %1: %2")
                                                          .arg(name, QString::fromStdString(
                                                                         moveError.message()))));
    }
    removeQuietly(staging);

    // QSaveFile puts the marker in place only on commit, so an interrupted write cannot leave half
    // a version string. It has to come after all the moves, because isCurrent trusts it without
    // looking at the files.
    QSaveFile marker(folder.filePath(markerName));
    if (!marker.open(QIODevice::WriteOnly) || marker.write(version.toUtf8()) < 0
        || !marker.commit())
        return fail(ModelInstallError::fileSystem(QStringLiteral("cannot write the marker: ")
                                                  + marker.errorString()));
    return {};
}

// A missing path or one that is not a regular file counts as 0 bytes, which makes the callers
// start the archive from its beginning.
qint64 ModelDownloader::fileSize(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile() ? info.size() : 0;
}

Result<QString, ModelInstallError> ModelDownloader::sha256Hex(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(ModelInstallError::fileSystem(QStringLiteral("cannot read the archive: ")
                                                  + file.errorString()));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    while (true) {
        const QByteArray chunk = file.read(hashChunkBytes);
        // read returns an empty array both at the end and on failure, so the error is checked
        // first; otherwise the digest of a truncated read would pass for the whole file's.
        if (file.error() != QFileDevice::NoError)
            return fail(ModelInstallError::fileSystem(QStringLiteral("cannot read the archive: ")
                                                      + file.errorString()));
        if (chunk.isEmpty())
            break;
        hash.addData(chunk);
    }
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace quorlin::processing
