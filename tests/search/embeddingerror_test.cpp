#include "search/embeddingerror.h"

#include <gtest/gtest.h>

namespace quorlin::search {
namespace {

TEST(EmbeddingError, NamedCasesShowTheirKoreanTexts)
{
    struct Case {
        EmbeddingError error;
        QString description;
    };
    const QString stillDownloading =
        QStringLiteral("검색 모델을 아직 받는 중이에요. 다 받으면 뜻으로도 찾을 수 있어요.");
    const Case cases[] = {
        {EmbeddingError::modelNotFound(QStringLiteral("/m/bge-m3-seq512-fp16.pt")), stillDownloading},
        {EmbeddingError::tokenizerNotFound(QStringLiteral("/m/tokenizer.json")),
         QStringLiteral("검색 모델 파일 일부가 없어요.")},
        {EmbeddingError::notLoaded(), stillDownloading},
        {EmbeddingError::outputMissing(), QStringLiteral("검색 모델이 결과를 내지 못했어요.")},
        {EmbeddingError::modelFailed(QStringLiteral("bad archive")), QStringLiteral("bad archive")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.error.description().toUtf8(), c.description.toUtf8()) << static_cast<int>(c.error.kind());
    EXPECT_EQ(EmbeddingError::tokenizerNotFound(QStringLiteral("/m/tokenizer.json")).path(),
              QStringLiteral("/m/tokenizer.json"));
}

} // namespace
} // namespace quorlin::search
