#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

namespace quorlin::storage {
class WikiRepository;
}

namespace quorlin::wiki {

// Page id → at most 5 (related page id, plain cosine) pairs, best corrected score first.
using WikiSimilarityMap = QHash<QString, QList<QPair<QString, double>>>;

// The page vectors the similarity map and lint read: model "bge-m3", version "v2".
inline constexpr char pageVectorModel[] = "bge-m3";
inline constexpr char pageVectorVersion[] = "v2";

// Cosine in 32-bit floats: 0 when the lengths differ or are 0, or when the product of the norms
// is not above minNormProduct (never NaN).
float singleCosine(const QList<float> &a, const QList<float> &b, float minNormProduct = 0.0f);

// Relates every page to the pages unusually close to it: a pair is kept for p when its cosine
// minus the mean of both pages' average cosines is at least 0.15. Every page of the dictionary
// gets an entry (possibly empty); fewer than 2 pages give an empty map. Pure.
WikiSimilarityMap similarWikiMap(const QHash<QString, QList<float>> &pageVectors);

// The related pages of wikiId over the stored page vectors; empty when they cannot be read or
// the page has none. Blocks on the repository's queue; any thread.
QList<QPair<QString, double>> similarWikis(const QString &wikiId,
                                           const storage::WikiRepository &repository);

// Replaces the similarity links of wikiId with its related pages over the stored page vectors,
// in one write; a failure is logged. Blocks on the repository's queue; any thread but the GUI
// thread's busy paths.
void rewriteSimilarityLinks(const QString &wikiId, const storage::WikiRepository &repository);

// Relinks every page with a stored vector: one similarity map over all page vectors, then one
// write per page. A failed vector read rewrites nothing; a failed write leaves that page's links
// as they were and the next page follows (each failure is logged). Fewer than two pages with
// vectors rewrite nothing. Returns the number of pages written. Blocks on the repository's
// queue; run it off the GUI thread.
int rewriteSimilarityLinks(const storage::WikiRepository &repository);

} // namespace quorlin::wiki
