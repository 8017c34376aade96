/*
 * Raises the scores of a note's pieces by the query terms found in them, then builds one text from
 * the best pieces within a character budget. scorePieces changes scores only and keeps the order,
 * so its result can go straight into passageText, which ranks by score, picks greedily and puts
 * the picks back into index order. Both work on copies and share no state.
 */
#include "search/scorednote.h"

#include "platform/graphemes.h"
#include "search/queryterms.h"

#include <algorithm>

namespace quorlin::search {

namespace {

constexpr float unscoredBase = 0.35f;
constexpr float perTerm = 0.04f;
constexpr qsizetype maxCandidates = 10;
constexpr qsizetype minScoredCandidates = 3;
constexpr qsizetype joinerLength = 5;

float rankKey(const ScoredNote::Piece &piece)
{
    // A missing score counts as -1 for ranking only; the piece itself stays unscored, which the
    // has_value() filter in passageText relies on.
    return piece.score.value_or(-1.0f);
}

} // namespace

QList<ScoredNote::Piece> scorePieces(const QString &searchText,
                                     const QList<ScoredNote::Piece> &pieces)
{
    const QStringList terms = queryTerms(searchText);
    if (terms.isEmpty())
        return pieces;
    QList<ScoredNote::Piece> scored = pieces;
    for (ScoredNote::Piece &piece : scored) {
        const QString text = piece.text.normalized(QString::NormalizationForm_C);
        const auto matches = std::count_if(terms.cbegin(), terms.cend(), [&](const QString &term) {
            return termMatches(term, text);
        });
        // Two matched terms lift an unscored piece to 0.35 + 0.08 = 0.43 and one scored 0.60 to
        // 0.68. The sum is not capped at 1.
        if (matches > 0)
            piece.score = piece.score.value_or(unscoredBase) + perTerm * float(matches);
    }
    return scored;
}

QString passageText(qsizetype budget, const QList<ScoredNote::Piece> &pieces)
{
    if (budget < 1 || pieces.isEmpty())
        return QString();

    QList<ScoredNote::Piece> ranked = pieces;
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) {
        return rankKey(a) > rankKey(b);
    });

    QList<ScoredNote::Piece> candidates = ranked;
    if (ranked.size() > maxCandidates) {
        QList<ScoredNote::Piece> withScore;
        std::copy_if(ranked.cbegin(), ranked.cend(), std::back_inserter(withScore),
                     [](const auto &piece) { return piece.score.has_value(); });
        if (withScore.size() >= minScoredCandidates)
            candidates = withScore;
        candidates = candidates.first(std::min(candidates.size(), maxCandidates));
    }

    QList<ScoredNote::Piece> taken;
    qsizetype total = 0;
    for (const ScoredNote::Piece &piece : candidates) {
        const qsizetype cost = platform::graphemeCount(piece.text) + joinerLength;
        // Skips instead of stopping, since a shorter piece further down may still fit: with budget
        // 100, pieces of 60, 50 and 20 characters cost 65, 55 and 25, so the first and third are
        // taken for 90.
        if (total + cost > budget)
            continue;
        total += cost;
        taken.append(piece);
    }
    // The budget counts grapheme clusters while left() counts UTF-16 units, hence the conversion.
    if (taken.isEmpty())
        return ranked.first().text.left(platform::graphemePrefixLength(ranked.first().text, budget));

    std::stable_sort(taken.begin(), taken.end(),
                     [](const auto &a, const auto &b) { return a.index < b.index; });
    QString text = taken.first().text;
    for (qsizetype i = 1; i < taken.size(); ++i) {
        if (taken.at(i).index != taken.at(i - 1).index + 1)
            text += QString::fromUtf16(passageJoiner);
        text += taken.at(i).text;
    }
    return text;
}

} // namespace quorlin::search
