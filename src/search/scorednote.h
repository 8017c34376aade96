#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace quorlin::search {

// The passages of one retrieved note or wiki page: one piece per chunk, in text order, each with
// the chunk's similarity to the query when the vector search scored it. A value; any thread.
struct ScoredNote {
    struct Piece {
        qint64 index = 0;           // the chunk's 0-based position in its note
        QString text;
        std::optional<float> score; // none when the vector search did not score the chunk

        bool operator==(const Piece &other) const = default;
    };

    QList<Piece> pieces;
};

// Separates two passages that are not neighbours in the note: "\n[…]\n", 5 characters.
inline constexpr char16_t passageJoiner[] = u"\n[\u2026]\n";

// The pieces in the same order, each raised by 0.04 per query term (queryTerms of searchText)
// that it matches by termMatches; a matching piece without a score starts from 0.35. Pieces
// that match nothing keep their score or its lack. With no term the pieces come back unchanged.
// Piece texts are compared in their NFC form, as the terms are. Pure; any thread.
QList<ScoredNote::Piece> scorePieces(const QString &searchText,
                                     const QList<ScoredNote::Piece> &pieces);

// The text of the best pieces that fit into budget characters (grapheme clusters), each counted
// with the 5 characters of the joiner: pieces ranked by score (unscored last, ties in text
// order), of 11 or more pieces only the scored ones (unless fewer than 3 are scored) and at most
// 10, taken greedily while they fit, written in text order with the joiner between pieces that
// are not neighbours. When none fits, the first budget characters of the best piece. Empty for
// a budget below 1 or no piece. Pure; any thread.
QString passageText(qsizetype budget, const QList<ScoredNote::Piece> &pieces);

} // namespace quorlin::search
