#pragma once

#include "search/embeddingservice.h"

#include <atomic>

namespace quorlin::app::testing {

// An embedding service whose load() succeeds or fails as the test says, without any model file,
// and counts how often it was asked. load() runs on worker threads.
class ScriptedEmbeddingService : public search::EmbeddingService {
public:
    explicit ScriptedEmbeddingService(QString folder, bool loads = true)
        : EmbeddingService(std::move(folder)), m_loads(loads)
    {
    }

    Result<void, search::EmbeddingError> load() override
    {
        ++m_loadCount;
        if (m_loads)
            return {};
        return fail(search::EmbeddingError::modelNotFound(packagePath()));
    }

    int loadCount() const { return m_loadCount; }

private:
    const bool m_loads;
    std::atomic_int m_loadCount{0};
};

} // namespace quorlin::app::testing
