#pragma once

#include "platform/credentialstore.h"

#include <QString>

#include <optional>

namespace quorlin::services {

// The AI route the user is on, named for the AI settings section. Not stored anywhere.
enum class AIMode {
    ownKey,  // a non-empty own OpenAI key is stored
    account, // no own key; the user is signed in
    none,    // neither
};

// The Korean description of a mode for the AI settings section.
QString description(AIMode mode);

// The mode for an own key as read from the keychain (none when the read failed): a value of at
// least one character, blanks included, means ownKey; otherwise account when signed in, else
// none. Pure; any thread.
AIMode aiModeFor(const std::optional<QString> &key, bool isSignedIn);

// Reads the stored own key (credential keyAccount, "openai_api_key" in the program) on every call:
// a value of at least one character, blanks included, means ownKey; otherwise account when
// signed in, else none. A keychain read that fails counts as no key. Blocks on the Secret
// Service: call it off the GUI thread or accept a short wait.
AIMode currentAIMode(bool isSignedIn,
                     const QString &keyAccount = platform::credentials::openAIKeyAccount);

} // namespace quorlin::services
