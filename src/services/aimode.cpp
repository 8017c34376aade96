/*
 * Derives the AI mode from the stored key and the sign-in flag, and words it for the user.
 */
#include "services/aimode.h"

#include "platform/credentialstore.h"

namespace quorlin::services {

QString description(AIMode mode)
{
    switch (mode) {
    case AIMode::ownKey:
        return QStringLiteral("내 OpenAI 키로 바로 써요. 비용은 OpenAI 계정으로 청구되고, 아래 "
                              "Quorlin 사용량에는 잡히지 않아요. 계정 한도를 쓰려면 키를 "
                              "삭제하세요.");
    case AIMode::account:
        return QStringLiteral("Quorlin 계정으로 써요. 사용량은 계정 한도에서 빠져요.");
    // Shares the text below with any value outside the enumeration; without a default label,
    // compilers can warn about an unhandled mode.
    case AIMode::none:
        break;
    }
    return QStringLiteral("AI 정리와 답변을 쓰려면 로그인하거나 OpenAI 키를 넣어 주세요. "
                          "저장·검색은 그대로 돼요.");
}

AIMode aiModeFor(const std::optional<QString> &key, bool isSignedIn)
{
    // A present but empty key counts as absent: "" while signed in gives account.
    if (key && !key->isEmpty())
        return AIMode::ownKey;
    return isSignedIn ? AIMode::account : AIMode::none;
}

AIMode currentAIMode(bool isSignedIn, const QString &keyAccount)
{
    return aiModeFor(platform::readCredential(keyAccount), isSignedIn);
}

} // namespace quorlin::services
