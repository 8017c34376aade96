#pragma once

#include "search/embeddingservice.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <functional>
#include <optional>

namespace quorlin::test {

// The default vector the stand-in gives a chunk.
inline QList<float> stubVector(const QString &chunk)
{
    return {float(chunk.size()), float(chunk.isEmpty() ? 0 : chunk.at(0).unicode()), 1.0f};
}

// An embedding service without a model: one chunk per non-empty line, each embedded by
// vectorOf (by default a small vector that tells the lines apart). It records what it was asked
// and fails on request: the load, the chunking, or the k-th embedding (from 0) after arming.
class StubEmbeddingService : public search::EmbeddingService {
public:
    StubEmbeddingService() : EmbeddingService(QStringLiteral("/nonexistent-models")) {}

    Result<void, search::EmbeddingError> load() override
    {
        QMutexLocker lock(&m_mutex);
        ++m_loads;
        if (failLoad)
            return fail(search::EmbeddingError::modelNotFound(QStringLiteral("/nonexistent-models/m.pt")));
        return {};
    }

    Result<QStringList, search::EmbeddingError> chunks(const QString &text) const override
    {
        QMutexLocker lock(&m_mutex);
        m_chunkedTexts.append(text);
        if (failChunking)
            return fail(search::EmbeddingError::tokenizerFailed(QStringLiteral("no tokenizer")));
        QStringList lines;
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            if (!line.isEmpty())
                lines.append(line);
        }
        return lines;
    }

    Result<std::vector<float>, search::EmbeddingError> embed(const QString &text) const override
    {
        QMutexLocker lock(&m_mutex);
        const int call = m_embedCalls++;
        if (failEmbedAt && call == *failEmbedAt)
            return fail(search::EmbeddingError::modelFailed(QStringLiteral("chunk refused")));
        if (vectorOf)
            return vectorOf(text);
        const QList<float> vector = stubVector(text);
        return std::vector<float>(vector.cbegin(), vector.cend());
    }

    // The embedding number failEmbedAt counts from 0 again.
    void armEmbedFailure(int k)
    {
        QMutexLocker lock(&m_mutex);
        m_embedCalls = 0;
        failEmbedAt = k;
    }

    QStringList chunkedTexts() const
    {
        QMutexLocker lock(&m_mutex);
        return m_chunkedTexts;
    }
    int loads() const
    {
        QMutexLocker lock(&m_mutex);
        return m_loads;
    }

    bool failLoad = false;
    bool failChunking = false;
    std::optional<int> failEmbedAt;
    std::function<std::vector<float>(const QString &)> vectorOf;

private:
    mutable QMutex m_mutex;
    mutable QStringList m_chunkedTexts;
    mutable int m_embedCalls = 0;
    int m_loads = 0;
};

} // namespace quorlin::test
