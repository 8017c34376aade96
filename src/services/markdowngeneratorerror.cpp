/*
 * Maps the kind of a failure to its Korean sentence and hashes by that kind alone, in step with
 * operator==.
 */
#include "services/markdowngeneratorerror.h"

namespace quorlin::services {

QString MarkdownGeneratorError::description() const
{
    switch (m_kind) {
    case Kind::emptyInput:
        return QStringLiteral("정리할 내용이 없어요.");
    case Kind::invalidResponse:
        return QStringLiteral("AI 응답을 해석하지 못했어요.");
    case Kind::truncatedResponse:
        return QStringLiteral("AI 응답이 중간에 끊겨 정리본을 만들지 못했어요.");
    case Kind::inputTooLarge:
        return QStringLiteral("내용이 너무 길어(1,600만 자 넘게) 정리하지 않았어요. 여러 메모로 나눠 주세요.");
    }
    // Reached only if m_kind holds none of the listed values; each case above returns.
    return QStringLiteral("AI 응답을 해석하지 못했어요.");
}

size_t qHash(const MarkdownGeneratorError &error, size_t seed)
{
    return ::qHash(int(error.kind()), seed);
}

} // namespace quorlin::services
