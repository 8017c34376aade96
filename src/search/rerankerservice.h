#pragma once

#include "search/modelrunner.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace quorlin::search {

class Tokenizer;

// One passage to score; id is the caller's key and is not read here.
struct RerankCandidate {
    QString id;
    QString text;
};

// What the chat engine holds: scores for candidates, or none when it cannot rerank.
class Reranker {
public:
    virtual ~Reranker() = default;
    // One score per candidate, in candidate order (higher is better), or none.
    virtual std::optional<std::vector<float>> rerank(const QString &query,
                                                     const QList<RerankCandidate> &candidates) = 0;
};

// The on-device cross-encoder: scores question-passage pairs in batches of similar length, each
// holding at most the ids of batchSize rows of maxSequenceLength.
//
// Files in the model folder: the package "bge-reranker-seq256-fp16.pt" as installed, the install
// marker ".reranker-version" and the tokenizer files the embedding model uses too; a compiled
// form "bge-reranker-seq256-fp16.compiled.pt" is read only without the package (see
// readyModel()). The model's forward(ids, mask) takes two [rows, width] integer tensors (ids padded with paddingId, mask 1
// on tokens) and returns a dict whose "score" holds row r's score at [r, 0].
//
// States: not loaded (at creation) -> loaded, with no way back. A load that finds no files
// stays not loaded silently; every later rerank looks again. A load that fails logs, removes the
// install marker and stays not loaded; later loads return at once until the package, the
// compiled form or a tokenizer file changes (size or modification time), since reading the model
// again would fail the same way and cost as long.
//
// Threads: any thread (locks internally). Loads run one at a time; reranks may run together.
class RerankerService : public Reranker {
public:
    static constexpr int batchSize = 8;
    static constexpr int maxSequenceLength = 256;
    static constexpr std::int32_t separatorId = 2;
    static constexpr std::int32_t paddingId = 1;
    // The ids a rerank puts in one run: two rows of maxSequenceLength, a quarter of the fixed
    // design's batch. The runs are spread over worker threads (ModelRunner::runEach), so small
    // runs keep the workers evenly busy to the end and a worker that waits for a processor holds
    // back little; a run of 512 ids is still long enough for the matrix products.
    static constexpr std::size_t runIds = 2 * maxSequenceLength;

    // Touches no file. The application passes the model folder of its data locations.
    explicit RerankerService(QString modelDirectory);
    ~RerankerService() override;
    RerankerService(const RerankerService &) = delete;
    RerankerService &operator=(const RerankerService &) = delete;

    // Makes the service ready when the model files are there and load; returns at once when
    // already loaded, or when a load failed and the files are as they were then. The package is
    // prepared in memory and a compiled form beside it removed; a compiled form without the
    // package is loaded as it is (readyModel()). Never fails: see the states above.
    void load();
    // Removes the install marker so that the installer fetches the reranker again at the next
    // launch; the model files stay. Nothing happens when there is no marker.
    void discardInstall();

    // Loads first. None when not loaded, when there are no candidates, when the model gives no
    // "score" output with a value per row, or when a run fails (one log line; scores of other
    // batches are dropped). Pairs are scored in batches of similar length (rerankBatchOrder with
    // runIds), each as wide as its longest pair: the mask hides the padding, so the scores,
    // returned in candidate order, equal the run of fixed batches padded to maxSequenceLength.
    std::optional<std::vector<float>> rerank(const QString &query,
                                             const QList<RerankCandidate> &candidates) override;

    bool isLoaded() const;
    QString packagePath() const;
    QString compiledPath() const;
    QString markerPath() const;

private:
    const QString m_modelDirectory;
    std::mutex m_loadMutex; // held for a whole load, so loads never overlap
    mutable std::mutex m_stateMutex;
    std::shared_ptr<const ModelRunner> m_model;   // guarded by m_stateMutex
    std::shared_ptr<const Tokenizer> m_tokenizer; // guarded by m_stateMutex
    bool m_isLoaded = false;                      // guarded by m_stateMutex
    // The files as a failed load found them; empty while no load has failed. Guarded by
    // m_loadMutex.
    QStringList m_failedFiles;

    // One line per model file (package, the compiled form when the package is absent, tokenizer
    // files): its name, size and modification time, or that it is absent.
    QStringList modelFileStamps() const;
};

// The pair a question and a passage are scored as: the question's encoding, separatorId, the
// passage's encoding without its start id; past maxSequenceLength ids, the first
// maxSequenceLength - 1 and separatorId (the question stays whole, the passage's tail goes).
std::vector<std::int32_t> rerankPair(const std::vector<std::int32_t> &question,
                                     const std::vector<std::int32_t> &passage);

// The "ids" and "mask" inputs of one batch: rows rows of width columns; row r holds sequence r
// (cut at width) padded with paddingId under mask 0; rows past the sequences are all padding.
// Sequences past rows are left out.
std::vector<ModelInput> rerankBatchInputs(const std::vector<std::vector<std::int32_t>> &sequences,
                                          int width, int rows = RerankerService::batchSize);

// The order pairs of the given lengths are scored in: shortest first (equal lengths in candidate
// order), in batches of as many pairs as fit, at the width of the batch's longest pair, in ids
// ids (by default those of one batch of the fixed design, batchSize rows of maxSequenceLength);
// a pair longer than that is a batch of its own. Each batch is thus nearly as long as its
// longest pair, and short pairs share few large runs. Every index appears once. Pure.
std::vector<std::vector<std::size_t>> rerankBatchOrder(
    const std::vector<std::size_t> &lengths,
    std::size_t ids = std::size_t(RerankerService::batchSize) * RerankerService::maxSequenceLength);

// How many of the highest-scored items to keep: the cut falls at the largest drop between
// neighbours among the drops after item minKeep up to item min(n, maxKeep) - 1 (the first of
// equal drops), when that drop is at least 3.0; else min(n, maxKeep). n when minKeep >= n.
// Needs 1 <= minKeep <= maxKeep. Pure.
int rerankCutoff(const std::vector<float> &scores, int minKeep, int maxKeep);

} // namespace quorlin::search
