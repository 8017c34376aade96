#pragma once

#include "search/searchresult.h"
#include "storage/datalocations.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace quorlin::chat {

// The one searchable text of a source with its note text; the application passes
// sourcePromptText (the processing layer's), the same text the search indexed.
using SourceText =
    std::function<QString(const storage::Source &source, const std::optional<QString> &markdown)>;

// Drops the notes that cover too few of the search text's terms, when nothing reranked them.
// Each note's document is its lower-cased source text (the note file read from locations' data
// root; without a readable file, the source alone). A term weighs (2 × N) / df in integer
// division (N notes, df of them matching it by termMatches; 0 when none does); a note covers the
// sum of the weights of the terms it matches. Keeps, in order, the notes covering at least
// (highest + 1) / 2. Unchanged with no term, fewer than 2 notes, or a highest coverage below 1.
// Text is compared in NFC, as the terms are. Reads each note file once; never fails; any thread
// but the GUI thread.
QList<search::SearchResult> filterByTermCoverage(const QList<search::SearchResult> &notes,
                                                 const QString &searchText,
                                                 const storage::DataLocations &locations,
                                                 const SourceText &sourceText);

} // namespace quorlin::chat
