/*
 * Builds embedding errors through one factory per kind, each filling only the path or the message
 * its kind uses, and turns the kind into the text to show.
 */
#include "search/embeddingerror.h"

#include <utility>

namespace quorlin::search {

EmbeddingError::EmbeddingError(Kind kind, QString path, QString detail)
    : m_kind(kind), m_path(std::move(path)), m_detail(std::move(detail))
{
}

EmbeddingError EmbeddingError::modelNotFound(const QString &packagePath)
{
    return EmbeddingError(Kind::modelNotFound, packagePath, {});
}

EmbeddingError EmbeddingError::tokenizerNotFound(const QString &path)
{
    return EmbeddingError(Kind::tokenizerNotFound, path, {});
}

EmbeddingError EmbeddingError::notLoaded()
{
    return EmbeddingError(Kind::notLoaded, {}, {});
}

EmbeddingError EmbeddingError::outputMissing()
{
    return EmbeddingError(Kind::outputMissing, {}, {});
}

EmbeddingError EmbeddingError::modelFailed(const QString &message)
{
    return EmbeddingError(Kind::modelFailed, {}, message);
}

EmbeddingError EmbeddingError::tokenizerFailed(const QString &message)
{
    return EmbeddingError(Kind::tokenizerFailed, {}, message);
}

QString EmbeddingError::description() const
{
    switch (m_kind) {
    // Both kinds read as a download still under way; the path of a missing package stays out of
    // the text and is left to path().
    case Kind::modelNotFound:
    case Kind::notLoaded:
        return QStringLiteral("검색 모델을 아직 받는 중이에요. 다 받으면 뜻으로도 찾을 수 있어요.");
    case Kind::tokenizerNotFound:
        return QStringLiteral("검색 모델 파일 일부가 없어요.");
    case Kind::outputMissing:
        return QStringLiteral("검색 모델이 결과를 내지 못했어요.");
    case Kind::modelFailed:
    case Kind::tokenizerFailed:
        return m_detail;
    }
    // Reached only if m_kind holds no listed value; without a default label, compilers can warn
    // when a new kind lacks a case.
    return m_detail;
}

} // namespace quorlin::search
