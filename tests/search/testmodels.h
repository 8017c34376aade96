#pragma once

#include "support/logcapture.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// Builders of the real model files the search tests run against: a tiny SentencePiece Unigram
// model trained here, and tiny TorchScript models with the embedding model's input and output
// names.
namespace quorlin::search::test {

// Rows of the test model's embedding table; every id the test tokenizer yields is below it.
inline constexpr int testVocabularySize = 1000;

// The Korean and English lines the test tokenizer is trained on.
QStringList trainingLines();

// Writes "sentencepiece.bpe.model" (trained once per process) and a "tokenizer.json" whose
// "added_tokens" list the XLM-R special tokens into folder.
void writeTokenizerFiles(const QString &folder);

// The trained model's pieces in SentencePiece's id order ("<unk>", "<s>", "</s>", ...).
QStringList trainedVocabulary();

struct TestModelOptions {
    std::uint64_t seed = 7;
    bool halfWeights = false; // store the weights as float16, as the production package does
    bool halfOutput = false;  // return the vector as float16
    QString outputName = QStringLiteral("embedding");
    int outputSize = 1024;
    bool linearProjection = false; // project with a linear layer (packed in bfloat16), not a matmul
    // Identity layers chained before the projection, each a step of its own in the graph: the
    // function stays the same, but preparing the model (freezing, packing) takes longer with
    // every one, seconds with tens of thousands.
    int identityLayers = 0;
    // A weight of that many bytes that forward never reads, saved as one record of the package,
    // which LibTorch's loader reads in a single call: a package of the production model's size.
    qint64 unusedWeightBytes = 0;
};

// Saves a TorchScript model at path: forward(input_ids, attention_mask) embeds the ids, mixes
// them by one masked self-attention step, mean-pools the unmasked positions and projects to
// outputSize values, returned in a dict under outputName. Its weights are exactly representable
// in float16, so the halfWeights variant computes the same function.
void writeTestModel(const QString &path, const TestModelOptions &options = {});

struct TestRerankerOptions {
    std::uint64_t seed = 11;
    QString outputName = QStringLiteral("score");
    bool failing = false; // every run fails (an id past the table)
    bool linearHead = false; // score with a linear layer of one output (packed in bfloat16)
};

// Saves a tiny cross-encoder at path: forward(ids, mask) embeds the ids and their positions (256
// of them), mixes them by one self-attention step over the unmasked positions, mean-pools those
// and projects to one value per row: a dict holding a [rows, 1] tensor under outputName.
void writeTestReranker(const QString &path, const TestRerankerOptions &options = {});

using quorlin::test::LogCapture;

} // namespace quorlin::search::test
