#pragma once

#include "processing/modelinstallerror.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace quorlin::processing {

// One model archive named by the manifest.
struct ModelBundle {
    QString version; // the archive's file name stem and the content of its marker file
    QUrl url;        // absolute http(s) address of the archive
    QString sha256;  // hexadecimal digest of the whole archive, any letter case
    qint64 bytes = 0; // exact size of the archive, at least 1
};

// The download server's "/manifest.json": the embedding model's archive at the top level and,
// optionally, the reranker's under "reranker".
struct ModelManifest {
    ModelBundle model;
    std::optional<ModelBundle> reranker; // absent or null in the JSON: no reranker

    // Reads the manifest JSON: keys "version", "url", "sha256" (strings) and "bytes" (an
    // integer) at the top level and inside "reranker" (an object, or absent or null); other keys
    // are ignored. Anything else, including a size below 1 (a broken manifest would otherwise
    // end the install without installing anything), fails with invalidManifest.
    static Result<ModelManifest, ModelInstallError> parse(const QByteArray &json);
};

// Where the manifest is fetched: the environment variable "QUORLIN_MODEL_MANIFEST_URL" when it
// holds a usable URL, otherwise the build-time default (CMake cache variable
// QUORLIN_MODEL_MANIFEST_URL) on the maker's download server. Usable means https, or http to the
// loopback address, which is how tests point it at a local server.
QUrl modelManifestUrl();

} // namespace quorlin::processing
