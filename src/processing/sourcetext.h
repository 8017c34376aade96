#pragma once

#include "storage/source.h"

#include <QString>

#include <optional>

// The one searchable text of a source. The processing queue indexes exactly what
// sourcePromptText returns (keyword entry and embedding chunks), and the vector search, the
// reranker input and the term-coverage filter rebuild it the same way, so they all see one text.
//
// Pure functions of their arguments; any thread.
namespace quorlin::processing {

// The captured text by type: a screenshot's recognised text, a voice memo's transcript, every
// other type's content. Empty when that field is absent.
QString originalText(const storage::Source &source);

// The capture context lines: application, window title and URL, in that order, each only when
// set and non-empty, joined with "\n". Possibly empty.
QString contextText(const storage::Source &source);

// Labelled blocks ("[Label]\n" + text) joined with "\n\n", in this order: "[User Note]"; then
// either "[Note]" (the note text trimmed) and "[Original]" (left out when empty or when the note
// already quotes it whole, case-sensitive), or, when noteText is none or blank, "[Summary]" and
// "[Content]"; then "[Context]". Only the note text is trimmed; other fields are used as stored.
// Empty when the source has nothing to say.
QString sourcePromptText(const storage::Source &source, const std::optional<QString> &noteText);

} // namespace quorlin::processing
