#pragma once

#include <QString>

#include <optional>

namespace quorlin::storage {

// The state of a generated Markdown text (a memo's note or a wiki page), stored as its case name.
enum class MarkdownStatus { pending, processing, completed, failed };

// The stored text: "pending", "processing", "completed", "failed".
QString markdownStatusName(MarkdownStatus status);
// The case whose stored text is exactly name (case-sensitive); none for any other text.
std::optional<MarkdownStatus> markdownStatusFromName(const QString &name);

} // namespace quorlin::storage
