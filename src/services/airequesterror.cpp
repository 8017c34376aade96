/*
 * Maps each kind of failed transfer to a fixed Korean sentence, using nothing else from the error.
 */
#include "services/airequesterror.h"

namespace quorlin::services {

QString aiTransferDescription(const HttpError &error)
{
    switch (error.kind) {
    case HttpError::Kind::invalidRequest:
        return QStringLiteral("AI 서버 주소를 쓸 수 없어요.");
    case HttpError::Kind::network:
        return QStringLiteral("AI 서버에 연결하지 못했어요. 네트워크를 확인해 주세요.");
    case HttpError::Kind::timedOut:
        return QStringLiteral("AI 서버의 응답 시간이 초과되었어요.");
    case HttpError::Kind::cancelled:
        return QStringLiteral("요청이 취소되었어요.");
    case HttpError::Kind::tooLarge:
        return QStringLiteral("AI 응답이 너무 커서 읽지 못했어요.");
    }
    // Reached only by a value that matches no case; the function must still return a text then.
    return QStringLiteral("AI 서버에 연결하지 못했어요.");
}

} // namespace quorlin::services
