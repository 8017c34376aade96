#pragma once

#include "processing/notegenerationerror.h"
#include "storage/storageerror.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace quorlin::processing {

// Why processing one source failed: the note generator's error, or the note file's.
using ProcessingFailure = std::variant<NoteGenerationError, storage::StorageError>;

// A failure that goes away by itself (the network, the sign-in, a busy or broken server):
// every route error, every transfer error except an oversized reply, and an AI failure whose
// code is "quota_exceeded", "rate_limited", "unauthenticated" or "upstream_unreachable", or whose
// status is 401, 403, 429 or 500 and above.
bool isTemporaryFailure(const ProcessingFailure &failure);

// A temporary failure that only waits for something outside (a connection, a sign-in, quota):
// every route error, every transfer error that is not a time-out, and an AI failure whose code
// is "quota_exceeded", "rate_limited" or "unauthenticated", or whose status is 401, 403 or 429.
// Waiting failures never use up a source's temporary retries.
bool isWaitingFailure(const ProcessingFailure &failure);

// A failure that another attempt could not change: a note input over the generator's limit.
// The source fails at once.
bool isFinalFailure(const ProcessingFailure &failure);

// The Korean text stored as the source's markdownError: the AI failure's own message, the
// generator's description, the network or sign-in message, else the general one.
QString processingErrorMessage(const ProcessingFailure &failure);

// The failure's description, for log lines.
QString failureDescription(const ProcessingFailure &failure);

// The tags as the text of a compact JSON array of strings, in order; none for no tags.
std::optional<QString> topicsJSON(const QStringList &tags);

} // namespace quorlin::processing
