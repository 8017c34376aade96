#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace quorlin::ui::palette {

// A stretch of a text in its UTF-16 units.
struct TextRange {
    qsizetype start = 0;
    qsizetype length = 0;
    qsizetype end() const { return start + length; }
    friend bool operator==(const TextRange &, const TextRange &) = default;
};

// A text folded for matching that ignores case, accents and width, with the way back to the
// original text. Each grapheme cluster is folded on its own: compatibility decomposition (full
// width letters become plain ones, ligatures their letters), non-spacing marks dropped, full
// case folding ("ß" and "ẞ" become "ss"), then composed again, so that a Hangul syllable stays one syllable ("가" does not match
// inside "각") and a decomposed syllable equals the precomposed one. Every folded unit remembers
// the cluster it came from; a folded range maps back to whole clusters of the original, also
// where folding changes the length ("İ", "ß", "ﬁ").
//
// Threads: any thread; a value.
class FoldedText {
public:
    explicit FoldedText(QStringView text);

    const QString &folded() const { return m_folded; }
    // The original clusters that hold the folded units [start, end); end > start.
    TextRange originalRange(qsizetype start, qsizetype end) const;

    // The folded form of text alone.
    static QString fold(QStringView text);

    // The occurrences of needle in text, in order and never overlapping in text (the search goes
    // on after the end of the previous occurrence's clusters); none for an empty folded needle.
    static QList<TextRange> findAll(QStringView text, QStringView needle);
    // The first occurrence, or none.
    static std::optional<TextRange> findFirst(QStringView text, QStringView needle);

private:
    QList<TextRange> find(QStringView needle, bool firstOnly) const;

    QString m_folded;
    std::vector<qsizetype> m_boundaries;   // the original's cluster boundaries
    std::vector<qsizetype> m_clusterOf;    // per folded unit: its cluster's index
    std::vector<qsizetype> m_foldedStart;  // per cluster: where its folded units begin
};

} // namespace quorlin::ui::palette
