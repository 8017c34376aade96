#include "ui/palette/textfold.h"

#include "platform/casefolding.h"
#include "platform/graphemes.h"

#include <QChar>

#include <algorithm>

namespace quorlin::ui::palette {

namespace {

QString foldCluster(QStringView cluster)
{
    // Plain ASCII needs no tables: most text of a note takes this path.
    if (cluster.size() == 1 && cluster.front().unicode() < 0x80)
        return QString(cluster.front().toLower());
    const QString decomposed = cluster.toString().normalized(QString::NormalizationForm_KD);
    QString kept;
    kept.reserve(decomposed.size());
    for (qsizetype i = 0; i < decomposed.size(); ++i) {
        char32_t codePoint = decomposed.at(i).unicode();
        qsizetype units = 1;
        if (QChar::isHighSurrogate(codePoint) && i + 1 < decomposed.size()
            && decomposed.at(i + 1).isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(decomposed.at(i), decomposed.at(i + 1));
            units = 2;
        }
        if (QChar::category(codePoint) != QChar::Mark_NonSpacing)
            kept.append(decomposed.mid(i, units));
        i += units - 1;
    }
    // Full folding: "ß" must meet "ss", which a one-to-one fold never gives.
    return platform::fullCaseFolded(kept).normalized(QString::NormalizationForm_C);
}

} // namespace

FoldedText::FoldedText(QStringView text) : m_boundaries(platform::graphemeBoundaries(text))
{
    m_folded.reserve(text.size());
    m_clusterOf.reserve(static_cast<size_t>(text.size()));
    const size_t clusters = m_boundaries.size() - 1;
    m_foldedStart.reserve(clusters + 1);
    for (size_t c = 0; c < clusters; ++c) {
        m_foldedStart.push_back(m_folded.size());
        const QString part =
            foldCluster(text.mid(m_boundaries[c], m_boundaries[c + 1] - m_boundaries[c]));
        m_folded.append(part);
        m_clusterOf.insert(m_clusterOf.end(), static_cast<size_t>(part.size()),
                           static_cast<qsizetype>(c));
    }
    m_foldedStart.push_back(m_folded.size());
}

TextRange FoldedText::originalRange(qsizetype start, qsizetype end) const
{
    Q_ASSERT(start >= 0 && end > start && end <= m_folded.size());
    const qsizetype from = m_boundaries[static_cast<size_t>(m_clusterOf[static_cast<size_t>(start)])];
    const qsizetype to =
        m_boundaries[static_cast<size_t>(m_clusterOf[static_cast<size_t>(end - 1)]) + 1];
    return {from, to - from};
}

QString FoldedText::fold(QStringView text) { return FoldedText(text).folded(); }

QList<TextRange> FoldedText::find(QStringView needle, bool firstOnly) const
{
    QList<TextRange> found;
    const QString key = fold(needle);
    if (key.isEmpty())
        return found;
    qsizetype position = 0;
    while (position < m_folded.size()) {
        const qsizetype at = m_folded.indexOf(key, position);
        if (at < 0)
            break;
        const TextRange range = originalRange(at, at + key.size());
        found.append(range);
        if (firstOnly)
            break;
        // Go on after the last cluster of this occurrence, so that two occurrences never share
        // a character of the original (a ligature folded into two letters counts once).
        const qsizetype lastCluster = m_clusterOf[static_cast<size_t>(at + key.size() - 1)];
        position = m_foldedStart[static_cast<size_t>(lastCluster) + 1];
    }
    return found;
}

QList<TextRange> FoldedText::findAll(QStringView text, QStringView needle)
{
    return FoldedText(text).find(needle, false);
}

std::optional<TextRange> FoldedText::findFirst(QStringView text, QStringView needle)
{
    const QList<TextRange> found = FoldedText(text).find(needle, true);
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

} // namespace quorlin::ui::palette
