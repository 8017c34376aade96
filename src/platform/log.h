#pragma once

#include "platform/result.h"

#include <QString>

#include <optional>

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

// Every line above is written with its control characters escaped (see escapedControls), so
// that no text placed in it can start a line of its own.

// The longest stretch of an outside text a log line carries, in UTF-16 units.
inline constexpr qsizetype loggedTextLimit = 200;

// text with each character that could break or reorder a log line written as an escape: line
// feed, carriage return and tab as "\n", "\r", "\t", other control characters, the line and
// paragraph separators and the bidirectional formatting marks as "\xHH" or "\uHHHH". Other text,
// backslashes included, is kept, so escaping an escaped text changes nothing.
QString escapedControls(const QString &text);

// A text that came from outside the program (a link or a part of it, a file name or path, a
// server's reply) as a log line may carry it: escapedControls, and cut after limit units with
// "…(+N)" saying how many units of the original were left out.
QString loggable(const QString &text, qsizetype limit = loggedTextLimit);

// The reason of a failure as a log line shows it: an error's description, or a plain text.
inline QString failureText(const QString &error)
{
    return error;
}
inline QString failureText(const QuorlinError &error)
{
    return error.description();
}

// Logs "[Quorlin] <what> failed: <description>" when result failed; returns whether it
// succeeded. For failures the caller has no one else to tell, so none goes unseen.
template <typename T, typename E>
bool logIfFailed(const Result<T, E> &result, const QString &what)
{
    if (result.ok())
        return true;
    logWarning(what + QStringLiteral(" failed: ") + failureText(result.error()));
    return false;
}

// The value of result; on failure, fallback after the same log line as logIfFailed. For reads
// whose caller goes on with nothing (an empty list, no record) and has no one else to tell.
template <typename T, typename E>
T valueOrLog(Result<T, E> result, const QString &what, T fallback = T())
{
    if (!logIfFailed(result, what))
        return fallback;
    return std::move(result).value();
}

// The value of result; on failure none, after the same log line as logIfFailed. For reads whose
// caller must tell "nothing read" from "nothing there".
template <typename T, typename E>
std::optional<T> valueOrNone(Result<T, E> result, const QString &what)
{
    if (!logIfFailed(result, what))
        return std::nullopt;
    return std::move(result).value();
}

} // namespace quorlin
