#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace quorlin::wiki {

// The decoded reply of one synthesis pass. Any thread (a value).
struct WikiSynthesisReply {
    QString markdown;               // never empty
    std::optional<QString> summary; // never empty when present
    QStringList relatedTopics;      // each non-empty, in the reply's order

    bool operator==(const WikiSynthesisReply &) const = default;
};

// Reads the model's reply; never fails. A trimmed reply that is a JSON object with a non-blank
// string "markdown" gives that text trimmed, "summary" trimmed when it is a non-blank string,
// and "related_topics" trimmed with blank entries dropped when it is a list of strings only (else
// no topics). Anything else is taken as the page itself: the trimmed reply, or "# " + title when
// it is empty.
WikiSynthesisReply decodeSynthesisReply(const QString &reply, const QString &title);

} // namespace quorlin::wiki
