#pragma once

#include "platform/result.h"

#include <QString>

namespace quorlin::app {

// The texts a failed chat answer leaves for the chat view. Pure; any thread.

// "AI가 아직 준비되지 않았어요. …": no chat engine yet (no own key and not signed in, or the
// bootstrap has not made it).
QString noChatEngineMessage();

// The text recorded for an answer that failed with error, by the first rule that applies: an
// AI endpoint's failure ("⚠️ " + its description), a route that cannot authorise (sign in or
// add a key), a conversation grown too long (chatFailureNeedsNewChat), else "⚠️ 답을 받지
// 못했어요. …" with the error's description in parentheses. A chat-completions error is judged
// by its cause.
QString chatFailureMessage(const QuorlinError &error);

// True when the error's description, lower-cased, mentions "context", "window" or "memory";
// never for an AI endpoint's failure or a route error, whose descriptions are the system's own.
bool chatFailureNeedsNewChat(const QuorlinError &error);

} // namespace quorlin::app
