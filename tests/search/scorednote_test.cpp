/*
 * Covers the two steps that turn a note's pieces into prompt text: scorePieces raises the score of
 * pieces that contain the question's terms, and passageText picks the best pieces that fit a
 * budget and writes them in text order. A piece may have no score at all, which both steps treat
 * differently from a score of zero. Expected texts are compared whole, so they also fix where the
 * joiner goes.
 */
#include "search/scorednote.h"

#include <gtest/gtest.h>

namespace quorlin::search {
namespace {

using Piece = ScoredNote::Piece;

QString repeated(QChar c, int n)
{
    return QString(n, c);
}

// Gives each piece its place in the list as its number, so cases need only text and score.
QList<Piece> numbered(const QList<std::pair<QString, std::optional<float>>> &parts)
{
    QList<Piece> pieces;
    for (qsizetype i = 0; i < parts.size(); ++i)
        pieces.append({i, parts.at(i).first, parts.at(i).second});
    return pieces;
}

TEST(ScorePiecesTest, MatchingPiecesGainPerTerm)
{
    const QList<Piece> pieces = numbered({
        {QStringLiteral("예산 보고서"), 0.61f},
        {QStringLiteral("회의록 초안"), std::nullopt},
        {QStringLiteral("날씨"), 0.58f},
        {QStringLiteral("회의 일정과 예산"), 0.2f},
        {QStringLiteral("없음"), std::nullopt},
    });
    // The question's one term is 회의록, its particle cut. A match adds 0.04: 0.2 becomes 0.24. An
    // unscored piece that matches starts from 0.35 and gets 0.39, while one without a match stays
    // unscored.
    const QList<Piece> scored = scorePieces(QStringLiteral("회의록은?"), pieces);
    ASSERT_EQ(scored.size(), 5);
    EXPECT_FLOAT_EQ(*scored[0].score, 0.61f);
    EXPECT_FLOAT_EQ(*scored[1].score, 0.39f);
    EXPECT_FLOAT_EQ(*scored[2].score, 0.58f);
    EXPECT_FLOAT_EQ(*scored[3].score, 0.24f) << "matched through the prefix 회의";
    EXPECT_FALSE(scored[4].score.has_value());
    EXPECT_EQ(scored[1].text, pieces[1].text);

    const QList<Piece> two = scorePieces(QStringLiteral("회의록 예산"), pieces);
    // Both terms match this piece, so it gains twice: 0.2 + 0.04 + 0.04.
    EXPECT_FLOAT_EQ(*two[3].score, 0.28f);

    // Ranked for the prompt: 0.61, 0.58, 0.39.
    EXPECT_EQ(passageText(12, numbered({{QStringLiteral("a"), 0.61f},
                                        {QStringLiteral("b"), 0.39f},
                                        {QStringLiteral("c"), 0.58f}})),
              QStringLiteral("a\n[…]\nc"));
}

TEST(ScorePiecesTest, WithoutTermsNothingChanges)
{
    const QList<Piece> pieces = numbered({{QStringLiteral("메모 정리"), std::nullopt}});
    // Every word of the question is a stop word, so no term is left and the unscored piece must
    // stay unscored, not become 0.
    EXPECT_EQ(scorePieces(QStringLiteral("메모를 정리해줘"), pieces), pieces);
    EXPECT_TRUE(scorePieces(QStringLiteral("회의록"), {}).isEmpty());
}

TEST(ScorePiecesTest, DecomposedPieceTextMatches)
{
    const QList<Piece> pieces =
        numbered({{QStringLiteral("계약 조건").normalized(QString::NormalizationForm_D), std::nullopt}});
    // value_or turns a missing score into 0, so a failed match is reported as a wrong number
    // instead of reading an empty optional.
    EXPECT_FLOAT_EQ(scorePieces(QStringLiteral("계약"), pieces)[0].score.value_or(0), 0.39f);
}

TEST(PassageTextTest, PicksBestPiecesWithinTheBudget)
{
    const QString a = repeated(u'a', 40), b = repeated(u'b', 40), c = repeated(u'c', 40);
    struct Case {
        const char *name;
        qsizetype budget;
        QList<Piece> pieces;
        QString expected;
    };
    // Each piece costs its length plus 5, also when no joiner is written. Two pieces of 40 cost
    // 90, so 89 leaves room for one. With 60, the first costs 45, the piece of 30 would need 35
    // more and is skipped, and "short" costs 10 and fits. A piece cut because nothing fits fills
    // the whole budget without the extra 5. In the last case s costs 6 and u1 7, exactly 13, and
    // u1 is written first because it comes first in the text.
    const Case cases[] = {
        {"no budget", 0, numbered({{a, 0.9f}}), QString()},
        {"no pieces", 100, {}, QString()},
        {"neighbours written together", 100, numbered({{a, 0.9f}, {b, 0.8f}, {c, 0.1f}}), a + b},
        {"gap gets the joiner", 100, numbered({{a, 0.9f}, {b, 0.1f}, {c, 0.8f}}),
         a + QStringLiteral("\n[…]\n") + c},
        {"exactly fitting", 90, numbered({{a, 0.9f}, {b, 0.8f}}), a + b},
        {"one short of fitting", 89, numbered({{a, 0.9f}, {b, 0.8f}}), a},
        {"a later shorter piece still fits", 60,
         numbered({{a, 0.9f}, {repeated(u'x', 30), 0.8f}, {QStringLiteral("short"), 0.1f}}),
         a + QStringLiteral("\n[…]\nshort")},
        {"nothing fits: the best piece cut", 10,
         numbered({{repeated(u'z', 200), 0.1f}, {repeated(u'y', 200), 0.9f}}), repeated(u'y', 10)},
        {"unscored pieces rank last, ties in text order", 13,
         numbered({{QStringLiteral("u1"), std::nullopt}, {QStringLiteral("u2"), std::nullopt},
                   {QStringLiteral("s"), 0.0f}}),
         QStringLiteral("u1\n[…]\ns")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(passageText(c.budget, c.pieces), c.expected);
    }
}

TEST(PassageTextTest, LengthsAreUserPerceivedCharacters)
{
    // Nine syllables in decomposed form are 27 UTF-16 units but 9 characters: 9 + 5 fits 14.
    const QString syllables = QStringLiteral("가나다라마바사아자").normalized(QString::NormalizationForm_D);
    EXPECT_EQ(passageText(14, numbered({{syllables, 0.5f}})), syllables);
    // A cut never splits a character: three skin-toned thumbs.
    const QString thumbs = QStringLiteral("👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽");
    // Seven thumbs cost 12 and do not fit 3, so the piece is cut. Each thumb is four UTF-16 units,
    // and three whole ones remain.
    EXPECT_EQ(passageText(3, numbered({{thumbs, 0.5f}})), QStringLiteral("👍🏽👍🏽👍🏽"));
}

TEST(PassageTextTest, ManyPiecesKeepScoredOnesAndAtMostTen)
{
    // Twelve short pieces; the scored ones are too long to fit, so what is taken shows which
    // unscored pieces were candidates.
    auto make = [](int scoredCount) {
        // An unscored piece's text is the last digit of its index, so the result names the pieces
        // taken. Pieces 10 and 11 would show as a 0 and a 1 at the end.
        QList<std::pair<QString, std::optional<float>>> parts;
        for (int i = 0; i < 12; ++i) {
            if (i < scoredCount)
                parts.append({repeated(u'S', 2000), 0.5f});
            else
                parts.append({QString::number(i % 10), std::nullopt});
        }
        return numbered(parts);
    };
    // Two scored: all twelve are candidates, cut to the first ten (2 scored + pieces 2..9).
    EXPECT_EQ(passageText(1000, make(2)), QStringLiteral("23456789"));
    // Three scored: only those; none fits, so the best one is cut.
    EXPECT_EQ(passageText(1000, make(3)).size(), 1000);
    EXPECT_EQ(passageText(100, make(3)), repeated(u'S', 100));
    // Ten or fewer pieces are all candidates.
    QList<Piece> ten = make(2).first(10);
    // Exactly ten pieces, so nothing is dropped beforehand; the two long ones do not fit and the
    // eight digits do, at 6 each.
    EXPECT_EQ(passageText(1000, ten), QStringLiteral("23456789"));
}

} // namespace
} // namespace quorlin::search
