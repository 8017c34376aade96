#pragma once

#include "platform/result.h"
#include "services/markdowngeneratorerror.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quorlin::processing {

using services::MarkdownGeneratorError;

// The note the AI model wrote for one source.
//
// Threads: a plain value.
struct GeneratedNote {
    // One line without control characters (services::jsonTitleText), trimmed; absent when
    // missing, not text or blank; never cut.
    std::optional<QString> title;
    std::optional<QString> summary; // trimmed; absent when missing, not text or blank
    QStringList tags;               // each trimmed, blank ones dropped, in the reply's order
    QString markdown;               // the whole note, trimmed; never empty

    friend bool operator==(const GeneratedNote &, const GeneratedNote &) = default;
};

// Reads a JSON-mode reply strictly: the content, trimmed, must be exactly one JSON object (code
// fences or prose around it fail) whose "markdown" is text that is not blank. "title" and
// "summary" are kept when they are non-blank text; "tags" only when it is a list made only of
// text. Any other reply fails with MarkdownGeneratorError::invalidResponse.
Result<GeneratedNote, MarkdownGeneratorError> parseGeneratedNote(const QString &content);

// What the final request of a note written in parts gives for the whole note.
struct MergedSummary {
    std::optional<QString> title;   // same rules as GeneratedNote
    std::optional<QString> summary;
    QStringList tags;

    friend bool operator==(const MergedSummary &, const MergedSummary &) = default;
};

// Reads the final request's reply leniently: content that is not one JSON object gives an empty
// summary (no title, summary or tags) rather than an error, so the parts already written still
// make a note. The fields follow parseGeneratedNote's rules.
MergedSummary parseMergedSummary(const QString &content);

} // namespace quorlin::processing
