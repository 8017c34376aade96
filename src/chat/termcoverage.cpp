/*
 * Thins a list of notes by keyword overlap: rarer terms count for more, and the cut is relative to
 * the best-covered note, which therefore always stays.
 */
#include "chat/termcoverage.h"

#include "search/queryterms.h"

#include <algorithm>
#include <vector>

namespace quorlin::chat {

QList<search::SearchResult> filterByTermCoverage(const QList<search::SearchResult> &notes,
                                                 const QString &searchText,
                                                 const storage::DataLocations &locations,
                                                 const SourceText &sourceText)
{
    const QStringList terms = search::queryTerms(searchText);
    if (terms.isEmpty() || notes.size() < 2)
        return notes;

    QStringList documents;
    documents.reserve(notes.size());
    for (const search::SearchResult &note : notes) {
        const QString text = sourceText(note.source, note.source.loadMarkdown(locations));
        documents.append(text.normalized(QString::NormalizationForm_C).toLower());
    }

    const qsizetype n = notes.size();
    std::vector<qsizetype> coverage(n, 0);
    for (const QString &term : terms) {
        std::vector<qsizetype> matching;
        for (qsizetype i = 0; i < n; ++i) {
            if (search::termMatches(term, documents[i]))
                matching.push_back(i);
        }
        // A term found in no note would make the division below divide by zero.
        if (matching.empty())
            continue;
        // With 4 notes, a term in one of them weighs 8 and a term in all four weighs 2.
        const qsizetype weight = (2 * n) / qsizetype(matching.size());
        for (qsizetype i : matching)
            coverage[i] += weight;
    }

    const qsizetype highest = *std::max_element(coverage.begin(), coverage.end());
    // Matched terms weigh at least 2, so this means no term matched any note.
    if (highest < 1)
        return notes;
    // Half the highest, rounded up: 10 gives 5, which drops a note scoring only 2.
    const qsizetype threshold = (highest + 1) / 2;
    QList<search::SearchResult> kept;
    for (qsizetype i = 0; i < n; ++i) {
        if (coverage[i] >= threshold)
            kept.append(notes[i]);
    }
    return kept;
}

} // namespace quorlin::chat
