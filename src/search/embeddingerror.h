#pragma once

#include "platform/result.h"

#include <QString>

namespace quorlin::search {

// The embedding service's error. The four named cases carry the Korean texts the interface
// shows; modelFailed and tokenizerFailed pass a library's own failure on (compiling, loading or
// running the model; reading the tokenizer files) with that library's message as description.
class EmbeddingError : public QuorlinError {
public:
    enum class Kind {
        modelNotFound,     // neither the package nor its compiled form is in the model folder
        tokenizerNotFound, // part of the model's files is missing (kept for callers; not raised here)
        notLoaded,         // chunks or embed before a successful load
        outputMissing,     // the model gave no usable "embedding" output
        modelFailed,       // the model runtime failed; detail() holds its message
        tokenizerFailed,   // the tokenizer files could not be read; detail() holds the reason
    };

    EmbeddingError() = default;

    static EmbeddingError modelNotFound(const QString &packagePath);
    static EmbeddingError tokenizerNotFound(const QString &path);
    static EmbeddingError notLoaded();
    static EmbeddingError outputMissing();
    static EmbeddingError modelFailed(const QString &message);
    static EmbeddingError tokenizerFailed(const QString &message);

    Kind kind() const { return m_kind; }
    // The path of modelNotFound and tokenizerNotFound; empty for the other cases.
    QString path() const { return m_path; }
    // The library's message of modelFailed and tokenizerFailed; empty for the other cases.
    QString detail() const { return m_detail; }

    QString description() const override;

private:
    EmbeddingError(Kind kind, QString path, QString detail);

    Kind m_kind = Kind::notLoaded;
    QString m_path;
    QString m_detail;
};

} // namespace quorlin::search
