#include "ui/palette/palettesearch.h"

#include "platform/graphemes.h"
#include "ui/palette/textfold.h"

#include <QRegularExpression>
#include <QStringView>

#include <algorithm>

namespace quorlin::ui::palette {

namespace {

// The key of text, sharing text's characters when folding changed nothing (most Korean text):
// a memo's body is then kept once, not twice.
QString sharedKey(const QString &text)
{
    QString folded = PaletteSearch::key(text);
    return folded == text ? text : folded;
}

// Whether haystack holds needle (not empty). Each scan jumps between occurrences of needle's
// first unit with the vectorised character search and compares only there: with 100 000 memos
// each search went over every title and body on the GUI thread, and the general substring
// search took about a tenth of a second for a query few memos hold.
bool holds(QStringView haystack, QStringView needle)
{
    const QChar first = needle.front();
    const QStringView rest = needle.sliced(1);
    const qsizetype last = haystack.size() - needle.size();
    for (qsizetype from = 0; from <= last;) {
        const qsizetype at = haystack.indexOf(first, from);
        if (at < 0 || at > last)
            return false;
        if (haystack.sliced(at + 1, rest.size()) == rest)
            return true;
        from = at + 1;
    }
    return false;
}

} // namespace

PaletteSearch::Entry PaletteSearch::entry(const QString &title, const QString &body)
{
    return entryOfHeads(title, head(body));
}

PaletteSearch::Entry PaletteSearch::entryOfHeads(const QString &title, const QString &body)
{
    return {title, body, sharedKey(title), sharedKey(body)};
}

QString PaletteSearch::head(const QString &text)
{
    if (text.size() <= bodyLimit)
        return text;
    return text.first(platform::graphemeHeadLength(text, bodyLimit));
}

QString PaletteSearch::key(const QString &text)
{
    return text.toLower().normalized(QString::NormalizationForm_C);
}

QList<PaletteSearch::Hit> PaletteSearch::search(const QString &query, const QList<Entry> &entries,
                                                int limit)
{
    QList<Hit> hits;
    if (limit <= 0)
        return hits;
    const QString needle = key(query);
    if (needle.isEmpty()) {
        const int count = std::min<qsizetype>(limit, entries.size());
        for (int i = 0; i < count; ++i)
            hits.append({i, std::nullopt});
        return hits;
    }
    QList<Hit> bodyHits;
    for (int i = 0; i < entries.size(); ++i) {
        const Entry &candidate = entries.at(i);
        if (holds(candidate.titleKey, needle)) {
            hits.append({i, std::nullopt});
            if (hits.size() >= limit)
                break;
        } else if (bodyHits.size() < limit && holds(candidate.bodyKey, needle)) {
            bodyHits.append({i, snippet(query, candidate.body)});
        }
    }
    hits.append(bodyHits);
    if (hits.size() > limit)
        hits.resize(limit);
    return hits;
}

std::optional<QString> PaletteSearch::snippet(const QString &query, const QString &body, int before,
                                              int after)
{
    const std::optional<TextRange> found = FoldedText::findFirst(body, query);
    if (!found)
        return std::nullopt;
    // The occurrence starts and ends on cluster boundaries (FoldedText maps back to clusters).
    const std::vector<qsizetype> bounds = platform::graphemeBoundaries(body);
    const auto clusterAt = [&bounds](qsizetype offset) {
        return static_cast<qsizetype>(std::lower_bound(bounds.begin(), bounds.end(), offset) - bounds.begin());
    };
    const qsizetype last = static_cast<qsizetype>(bounds.size()) - 1;
    const qsizetype first = std::max<qsizetype>(0, clusterAt(found->start) - before);
    const qsizetype end = std::min(last, clusterAt(found->end()) + after);
    const qsizetype from = bounds[static_cast<size_t>(first)];
    const qsizetype to = bounds[static_cast<size_t>(end)];

    static const QRegularExpression marks(QStringLiteral("[#*`>|]+"));
    static const QRegularExpression spaces(QStringLiteral("\\s+"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    QString text = body.mid(from, to - from);
    text.remove(marks);
    text.replace(spaces, QStringLiteral(" "));
    qsizetype left = 0;
    qsizetype right = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (left < right && blank(text.at(left)))
        ++left;
    while (right > left && blank(text.at(right - 1)))
        --right;
    text = text.mid(left, right - left);
    if (from > 0)
        text.prepend(QChar(0x2026));
    if (to < body.size())
        text.append(QChar(0x2026));
    return text;
}

} // namespace quorlin::ui::palette
