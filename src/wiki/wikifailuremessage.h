#pragma once

#include "platform/result.h"

#include <QString>

namespace quorlin::services {
struct HttpError;
}

namespace quorlin::wiki {

// The text a page shows when its synthesis or storing failed, by the kind of error: an AI
// service refusal its own text; an unreadable or cut-off reply, or nothing to write, the note
// generator's texts; any transfer failure (network, time-out, cancellation) the network text; no
// sign-in the sign-in text; anything else (a file or database error while storing the page)
// "위키를 만들지 못했어요.". An AI request's error (generation or chat) is judged by its cause.
// Pure; any thread.
QString wikiFailureMessage(const QuorlinError &error);
QString wikiFailureMessage(const services::HttpError &error);

} // namespace quorlin::wiki
