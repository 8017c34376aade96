/*
 * Turns free text into search terms and tests them against other text. The text is brought to NFC
 * and split into runs of letter-or-digit clusters; each run then loses at most one particle, is
 * lower-cased, and is dropped when it is too short, a stop word or a repeat. The sorted variant
 * only reorders the text-order result. Prefixes are cut at grapheme boundaries, which are offsets
 * in UTF-16 units, so none of them splits a character. The stop-word set is the only state kept
 * between calls.
 */
#include "search/queryterms.h"

#include "platform/graphemes.h"

#include <QSet>

#include <algorithm>
#include <array>

namespace quorlin::search {

namespace {

// Common particles and copula endings, tried in this order; the first that fits is cut.
constexpr std::array<const char16_t *, 28> particleSuffixes = {
    u"입니다", u"이라고", u"이며", u"이고", u"이다", u"이면", u"이나", u"에서", u"으로", u"까지",
    u"부터",   u"에게",   u"한테", u"이라", u"라고", u"은",   u"는",   u"이",   u"가",   u"을",
    u"를",     u"의",     u"에",   u"와",   u"과",   u"도",   u"만",   u"로",
};

const QSet<QString> &stopWords()
{
    static const QSet<QString> words = [] {
        constexpr std::array<const char16_t *, 47> list = {
            u"무엇",   u"어디",   u"언제",   u"누구",   u"어떻게", u"얼마",   u"어떤",   u"무슨",
            u"그거",   u"저거",   u"이거",   u"그것",   u"저것",   u"이것",   u"관련",   u"내용",
            u"정보",   u"알려",   u"알려줘", u"찾아",   u"보여",   u"정리",   u"확인",   u"가능",
            u"경우",   u"각각",   u"작성",   u"기록",   u"지금",   u"이제",   u"여태",   u"그동안",
            u"요약",   u"설명",   u"말해",   u"메모",   u"노트",   u"기록물", u"저장된", u"저장한",
            u"적어",   u"적은",   u"써둔",   u"저장",   u"모아",   u"뽑아",   u"만들",
        };
        QSet<QString> set;
        for (const char16_t *word : list)
            set.insert(QString::fromUtf16(word));
        return set;
    }();
    return words;
}

// Classifies the cluster that starts at offset at, which must lie inside text. A surrogate pair is
// joined first, because neither half alone is a letter or digit; a high surrogate at the very end
// is judged as it stands.
bool isWordCharacter(const QString &text, qsizetype at)
{
    const char32_t first = text.at(at).isHighSurrogate() && at + 1 < text.size()
                               ? QChar::surrogateToUcs4(text.at(at), text.at(at + 1))
                               : text.at(at).unicode();
    return QChar::isLetterOrNumber(first);
}

// Maximal runs of letter-or-digit clusters.
QStringList words(const QString &text)
{
    QStringList result;
    const std::vector<qsizetype> bounds = platform::graphemeBoundaries(text);
    qsizetype start = -1;
    // The last boundary is the end of the text, not the start of a cluster, so the loop stops one
    // short of it.
    for (qsizetype i = 0; i + 1 < std::ssize(bounds); ++i) {
        const bool inWord = isWordCharacter(text, bounds.at(i));
        if (inWord && start < 0)
            start = bounds.at(i);
        if (!inWord && start >= 0) {
            result.append(text.mid(start, bounds.at(i) - start));
            start = -1;
        }
    }
    // A word that reaches the end of the text has no following cluster to close it.
    if (start >= 0)
        result.append(text.mid(start));
    return result;
}

// Cuts the first particle whose removal leaves more than one character; at most one.
QString withoutParticle(const QString &word)
{
    const qsizetype length = platform::graphemeCount(word);
    // Longer suffixes come first in the list: "회의이라고" loses "이라고" and gives "회의", where "라고" tried
    // earlier would leave "회의이". A suffix that fits but leaves too little is passed over, so "나는"
    // (2 - 1 = 1) stays whole.
    for (const char16_t *suffix : particleSuffixes) {
        const QString particle = QString::fromUtf16(suffix);
        if (word.endsWith(particle) && length - particle.size() > 1)
            return word.chopped(particle.size());
    }
    return word;
}

} // namespace

QStringList queryTerms(const QString &text)
{
    QStringList terms = queryTermsInTextOrder(text);
    std::sort(terms.begin(), terms.end(), codePointLess);
    return terms;
}

QStringList queryTermsInTextOrder(const QString &text)
{
    QStringList terms;
    QSet<QString> seen;
    for (const QString &word : words(text.normalized(QString::NormalizationForm_C))) {
        const QString term = withoutParticle(word).toLower();
        // These tests need the cut, lower-cased form: "메모를" is dropped as "메모", and "회의는 회의에서"
        // gives "회의" once.
        if (platform::graphemeCount(term) < 2 || isStopWord(term) || seen.contains(term))
            continue;
        seen.insert(term);
        terms.append(term);
    }
    return terms;
}

bool isStopWord(const QString &term)
{
    const QSet<QString> &set = stopWords();
    if (set.contains(term))
        return true;
    // For "메모장" the boundaries are 0, 1, 2, 3, so n starts at 2 and the prefix "메모" is tested. A
    // term of two clusters has no shorter prefix to test.
    const std::vector<qsizetype> bounds = platform::graphemeBoundaries(term);
    // Prefixes of (length - 1) down to 2 clusters.
    for (qsizetype n = std::ssize(bounds) - 2; n >= 2; --n) {
        if (set.contains(term.left(bounds.at(n))))
            return true;
    }
    return false;
}

bool termMatches(const QString &term, const QString &text)
{
    if (text.contains(term))
        return true;
    // The term "회의록" matches a text holding only "회의" through its two-character prefix.
    const std::vector<qsizetype> bounds = platform::graphemeBoundaries(term);
    if (std::ssize(bounds) - 1 < 3)
        return false;
    for (qsizetype n = std::ssize(bounds) - 2; n >= 2; --n) {
        if (text.contains(QStringView(term).left(bounds.at(n))))
            return true;
    }
    return false;
}

bool codePointLess(const QString &a, const QString &b)
{
    // UTF-16 order equals code-point order except where a surrogate meets a unit at or above
    // U+E000; compare the first differing units by what they encode.
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a.at(i).unicode();
        const char16_t y = b.at(i).unicode();
        if (x == y)
            continue;
        const bool xs = QChar::isSurrogate(x);
        const bool ys = QChar::isSurrogate(y);
        // A surrogate encodes a code point beyond every BMP character.
        if (xs != ys)
            return ys;
        // Two surrogates order like the code points they encode: the high halves decide, and the
        // low halves do when the high ones are equal.
        return x < y;
    }
    return a.size() < b.size();
}

} // namespace quorlin::search
