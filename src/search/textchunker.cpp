/*
 * Splits text into chunks measured by the caller's token counter. chunkText returns a short text
 * as one chunk; a longer one goes through cutIntoPieces, which breaks it at lines, then sentences,
 * then halves, and the pieces are packed in order, with trailing pieces of a closed chunk carried
 * into the next. Sizes are sums of the counts of single pieces; a joined chunk is not counted
 * again. Nothing is kept between calls.
 */
#include "search/textchunker.h"

#include "platform/graphemes.h"

#include <QStringView>

#include <vector>

namespace quorlin::search {

namespace {

// QString::trimmed() removes exactly the white-space-and-newline set this rule uses: the
// separators of category Z, tab, U+000A to U+000D and U+0085 (QChar::isSpace).

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x000A && u <= 0x000D) || u == 0x0085 || u == 0x2028 || u == 0x2029;
}

bool isTerminator(QStringView cluster)
{
    // The whole cluster must match, so a full stop that carries a combining mark does not end a
    // sentence.
    return cluster == u"." || cluster == u"!" || cluster == u"?" || cluster == u"\u3002";
}

struct Piece {
    QString text;
    // The count of this text alone, special tokens included, so a sum over several pieces includes
    // those tokens once per piece.
    int tokens = 0;
};

void appendPiece(std::vector<Piece> &pieces, const QString &text, const TokenCounter &tokenCount)
{
    pieces.push_back({text, tokenCount(text)});
}

void appendHalves(std::vector<Piece> &pieces, const QString &text, const TokenCounter &tokenCount)
{
    for (const QString &half : splitInHalves(text, chunkTokenLimit, tokenCount))
        appendPiece(pieces, half, tokenCount);
}

std::vector<Piece> cutIntoPieces(const QString &text, const TokenCounter &tokenCount)
{
    std::vector<Piece> pieces;
    qsizetype lineStart = 0;
    // Runs one step past the last character so that a final line without a break is closed too;
    // the size test keeps at() in range on that step. A CR LF pair counts as two breaks, and the
    // empty line between them is dropped below.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isLineBreak(text.at(i)))
            continue;
        const QString line = text.mid(lineStart, i - lineStart).trimmed();
        lineStart = i + 1;
        if (line.isEmpty())
            continue;
        const int lineTokens = tokenCount(line);
        if (lineTokens <= chunkTokenLimit) {
            pieces.push_back({line, lineTokens});
            continue;
        }
        const QStringList sentences = splitSentences(line);
        // A single sentence means that the sentence split gained nothing, so the line goes
        // straight to halving.
        if (sentences.size() < 2) {
            appendHalves(pieces, line, tokenCount);
            continue;
        }
        for (const QString &sentence : sentences) {
            const int sentenceTokens = tokenCount(sentence);
            if (sentenceTokens <= chunkTokenLimit)
                pieces.push_back({sentence, sentenceTokens});
            else
                appendHalves(pieces, sentence, tokenCount);
        }
    }
    return pieces;
}

QString joinPieces(const std::vector<Piece> &pieces)
{
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(pieces.size()));
    for (const Piece &piece : pieces)
        texts.append(piece.text);
    return texts.join(QLatin1Char('\n'));
}

// The longest run of trailing pieces whose counts sum to at most the overlap budget; a piece is
// never cut to fit.
std::vector<Piece> overlapOf(const std::vector<Piece> &closed, int &overlapTokens)
{
    overlapTokens = 0;
    auto first = closed.end();
    // Walks back from the end while the sum stays within the budget. Closed pieces of 100, 30 and
    // 40 tokens give the last two with 70, as 170 would exceed 80. A last piece above 80 gives no
    // overlap at all.
    while (first != closed.begin()) {
        const auto previous = std::prev(first);
        if (overlapTokens + previous->tokens > chunkOverlapBudget)
            break;
        overlapTokens += previous->tokens;
        first = previous;
    }
    return std::vector<Piece>(first, closed.end());
}

} // namespace

QStringList chunkText(const QString &text, const TokenCounter &tokenCount)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    if (tokenCount(trimmed) <= chunkTokenLimit)
        return {trimmed};

    QStringList chunks;
    std::vector<Piece> current;
    int running = 0;
    for (Piece &piece : cutIntoPieces(trimmed, tokenCount)) {
        // The empty test admits the first piece whatever its size; without it, an uncuttable piece
        // above the limit would close a chunk that holds nothing.
        if (current.empty() || running + piece.tokens <= chunkTokenLimit) {
            running += piece.tokens;
            current.push_back(std::move(piece));
            continue;
        }
        chunks.append(joinPieces(current));
        int overlapTokens = 0;
        std::vector<Piece> next = overlapOf(current, overlapTokens);
        // The overlap gives way when it would push the new chunk over the limit: 70 tokens of
        // overlap and a piece of 350 make 420, so the chunk starts with the piece alone, while a
        // piece of 300 keeps the overlap and starts at 370. An oversized piece therefore begins
        // its chunk without overlap.
        if (overlapTokens + piece.tokens > chunkTokenLimit) {
            next.clear();
            overlapTokens = 0;
        }
        running = overlapTokens + piece.tokens;
        next.push_back(std::move(piece));
        current = std::move(next);
    }
    if (!current.empty())
        chunks.append(joinPieces(current));
    return chunks;
}

QStringList splitSentences(const QString &line)
{
    QStringList sentences;
    const std::vector<qsizetype> bounds = platform::graphemeBoundaries(line);
    qsizetype start = 0;
    // Looks at the terminator only, not at what follows it, so "3.5 km" becomes "3." and "5 km".
    for (std::size_t i = 1; i < bounds.size(); ++i) {
        const QStringView cluster = QStringView(line).mid(bounds[i - 1], bounds[i] - bounds[i - 1]);
        if (!isTerminator(cluster))
            continue;
        const QString sentence = line.mid(start, bounds[i] - start).trimmed();
        if (!sentence.isEmpty())
            sentences.append(sentence);
        start = bounds[i];
    }
    const QString rest = line.mid(start).trimmed();
    if (!rest.isEmpty())
        sentences.append(rest);
    return sentences;
}

QStringList splitInHalves(const QString &text, int limit, const TokenCounter &tokenCount)
{
    const std::vector<qsizetype> bounds = platform::graphemeBoundaries(text);
    const std::size_t clusters = bounds.size() - 1;
    if (clusters < 2 || tokenCount(text) <= limit)
        return {text};

    const std::size_t middle = clusters / 2;
    std::size_t cut = middle;
    // Searches backwards from the cluster before the middle. In "aa bb cc", 8 clusters with middle
    // 4, the space at index 2 is found, the cut becomes 3, and the halves are "aa" and "bb cc".
    for (std::size_t i = middle; i-- > 0;) {
        if (QStringView(text).mid(bounds[i], bounds[i + 1] - bounds[i]) == u" ") {
            cut = i + 1;
            break;
        }
    }
    const QString left = text.left(bounds[cut]).trimmed();
    const QString right = text.mid(bounds[cut]).trimmed();
    // Leaves the text whole even above the limit. Past this test both sides are non-empty and
    // shorter than the text, which is what ends the recursion.
    if (left.isEmpty() || right.isEmpty())
        return {text};
    return splitInHalves(left, limit, tokenCount) + splitInHalves(right, limit, tokenCount);
}

} // namespace quorlin::search
