#pragma once

#include "search/embeddingerror.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace quorlin::search {

class ModelRunner;
class Tokenizer;

// The identity every stored vector carries.
inline constexpr const char *embeddingModelName = "bge-m3";
inline constexpr const char *sourceVectorVersion = "v3";
inline constexpr const char *wikiVectorVersion = "v2";
inline constexpr int embeddingDimensions = 1024;

// The on-device embedding model: loads the model and its tokenizer from the model folder, cuts
// texts into chunks and turns one text into a vector of embeddingDimensions floats.
//
// Files in the model folder: the package "bge-m3-seq512-fp16.pt" as installed,
// "sentencepiece.bpe.model" and "tokenizer.json"; a compiled form "bge-m3-seq512-fp16.compiled.pt"
// is read only without the package (see readyModel()).
//
// States: not loaded (at creation) -> loaded, with no way back. A load that fails after the
// model is read keeps that model but no tokenizer and stays not loaded; the next load starts
// over. The service keeps no record of failures.
//
// Preparing the package cannot be stopped part-way (it runs inside LibTorch, up to a minute on a
// busy machine), so it runs on a thread of its own that nothing joins (platform::UnwaitedWork):
// after abandonLoads() or the service's end, every waiting load returns at once and the
// preparation runs on unwaited, its result dropped. Files it writes are written whole or not at
// all (ModelRunner::prepare).
//
// Threads: any thread (locks internally). Calls block; loads run one at a time and a load that
// waited for another finds the service loaded and returns. chunks() and embed() do not wait for a
// load in progress: until it has finished they fail with notLoaded.
class EmbeddingService {
public:
    static constexpr int maxPositions = 512;

    // Touches no file. The application passes the model folder of its DataLocations.
    explicit EmbeddingService(QString modelDirectory);
    virtual ~EmbeddingService();
    EmbeddingService(const EmbeddingService &) = delete;
    EmbeddingService &operator=(const EmbeddingService &) = delete;

    // Makes the model and the tokenizer ready; returns at once when already loaded, without
    // looking at any file. The package is prepared in memory in the precision this machine runs
    // (see ModelRunner::preferredPrecision()) and a compiled form beside it removed; a compiled
    // form without the package is loaded as it is (readyModel()). Fails with modelNotFound (the
    // package path) when neither file exists, modelFailed when preparing or loading fails,
    // tokenizerFailed when the tokenizer files are missing or malformed.
    // After abandonLoads(), fails with notLoaded at once, also while waiting.
    virtual Result<void, EmbeddingError> load();

    // At quit: every load waiting returns notLoaded now and later ones fail at once; a
    // preparation in progress is not waited for. A service already loaded stays loaded.
    void abandonLoads();

    // The chunks of a text (see chunkText); notLoaded before a successful load, whatever the text.
    virtual Result<QStringList, EmbeddingError> chunks(const QString &text) const;

    // The vector of one text, exactly embeddingDimensions floats, not normalised. The model
    // sees the first maxPositions token ids, all unmasked. notLoaded before a successful load;
    // outputMissing when the model has no numeric "embedding" output of at least
    // embeddingDimensions values; modelFailed when the run fails.
    virtual Result<std::vector<float>, EmbeddingError> embed(const QString &text) const;

    bool isLoaded() const;
    QString modelDirectory() const { return m_modelDirectory; }
    QString packagePath() const;
    QString compiledPath() const;

private:
    struct State;

    const QString m_modelDirectory;
    // Shared with the thread of a preparation in progress, which may outlive the service.
    const std::shared_ptr<State> m_state;
};

} // namespace quorlin::search
