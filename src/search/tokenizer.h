#pragma once

#include "platform/result.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace quorlin::search {

struct TokenizerError {
    QString message; // what was wrong, naming the file
};

// The embedding model's tokenizer: SentencePiece over "sentencepiece.bpe.model" with the special
// tokens and their ids from the "added_tokens" of "tokenizer.json" (the XLM-R layout: every
// ordinary piece id is shifted by one, SentencePiece's unknown piece becomes "<unk>").
// Immutable once loaded; any thread may encode at the same time.
class Tokenizer {
public:
    // Reads both files from the folder. Fails with a message naming the file when
    // "sentencepiece.bpe.model" is missing or unreadable, or when "tokenizer.json" is missing,
    // is not a JSON object with an "added_tokens" list, or lacks "<s>", "</s>" or "<unk>".
    static Result<std::unique_ptr<Tokenizer>, TokenizerError> load(const QString &folder);
    // The names of the files load() reads from the folder.
    static QStringList fileNames();

    ~Tokenizer();
    Tokenizer(const Tokenizer &) = delete;
    Tokenizer &operator=(const Tokenizer &) = delete;

    // The default encoding: "<s>", the text's pieces, "</s>". Never empty.
    std::vector<std::int32_t> encode(const QString &text) const;
    // The length of encode(text), special tokens included.
    int tokenCount(const QString &text) const;

    std::int32_t beginId() const;
    std::int32_t endId() const;
    std::int32_t unknownId() const;

private:
    struct Impl;
    explicit Tokenizer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

} // namespace quorlin::search
