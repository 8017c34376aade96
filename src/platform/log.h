#pragma once

#include <QString>

// Diagnostic lines for the system log (Qt logging). They are for developers, mostly in English,
// and never carry a secret, a token or an AI key.
namespace quorlin {

// "[Quorlin] " + message.
void logInfo(const QString &message);
// "[Quorlin] " + message, at warning level.
void logWarning(const QString &message);
// "[Quorlin][auth] " + message: the sign-in flow's lines.
void logAuth(const QString &message);
// prefix + message, for components with a prefix of their own (for example "[EmbeddingService] ").
void logWithPrefix(const QString &prefix, const QString &message);

} // namespace quorlin
