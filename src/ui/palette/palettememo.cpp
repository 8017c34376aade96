/*
 * Packs a source row into a smaller value and unpacks it again. The constructor copies the light
 * fields one by one and folds nine optional texts into a bit mask plus a list of those present;
 * source() walks the same table in the same order to put each text back. The list holds one text
 * per set bit, lowest bit first.
 */
#include "ui/palette/palettememo.h"

#include <iterator>

namespace quorlin::ui::palette {

namespace {

// PaletteMemo's rarely present texts, in the order of its bits.
constexpr std::optional<QString> storage::Source::*paletteMemoTexts[] = {
    &storage::Source::screenshotPath, &storage::Source::filePath,  &storage::Source::audioPath,
    &storage::Source::windowTitle,    &storage::Source::url,       &storage::Source::topics,
    &storage::Source::markdownPath,   &storage::Source::folder,    &storage::Source::markdownError,
};

} // namespace

// The row as a list shows it: the entry holds the searched text, and the memo's page reads the
// whole row again when it opens, so the snapshot keeps no second copy of every body.
PaletteMemo::PaletteMemo(const storage::Source &row)
    : id(row.id), type(row.type), application(row.application), m_title(row.title),
      m_capturedAt(row.capturedAt), m_createdAt(row.createdAt),
      m_markdownUpdatedAt(row.markdownUpdatedAt), m_processingAttempts(row.processingAttempts),
      m_markdownVersion(row.markdownVersion), m_markdownProgressDone(row.markdownProgressDone),
      m_markdownProgressTotal(row.markdownProgressTotal), m_processingStatus(row.processingStatus),
      m_markdownStatus(row.markdownStatus), m_markdownReason(row.markdownReason),
      m_titleEdited(row.titleEdited), m_markdownEdited(row.markdownEdited),
      m_hasContent(row.content.has_value())
{
    // The mask is a quint16, so a seventeenth text would have no bit.
    static_assert(std::size(paletteMemoTexts) <= 16);
    for (std::size_t bit = 0; bit < std::size(paletteMemoTexts); ++bit) {
        if (const std::optional<QString> &text = row.*paletteMemoTexts[bit]) {
            // A present but empty text sets its bit too, so it stays distinct from an absent one.
            // With only filePath and url present the mask is 2 + 16 = 18.
            m_presentTexts |= quint16(1u << bit);
            m_texts.append(*text);
        }
    }
    m_texts.squeeze();
}

// A field newly kept by the constructor must be set here as well, or it comes back with its
// default value.
storage::Source PaletteMemo::source() const
{
    storage::Source row;
    row.id = id;
    row.type = type;
    row.application = application;
    row.title = m_title;
    row.titleEdited = m_titleEdited;
    row.capturedAt = m_capturedAt;
    row.createdAt = m_createdAt;
    row.processingStatus = m_processingStatus;
    row.processingAttempts = m_processingAttempts;
    row.markdownStatus = m_markdownStatus;
    row.markdownUpdatedAt = m_markdownUpdatedAt;
    row.markdownEdited = m_markdownEdited;
    row.markdownReason = m_markdownReason;
    row.markdownVersion = m_markdownVersion;
    row.markdownProgressDone = m_markdownProgressDone;
    row.markdownProgressTotal = m_markdownProgressTotal;
    row.bodiesOmitted = true;
    row.hasContent = m_hasContent;
    // Counts set bits, not table positions: for mask 18, bit 1 takes text 0 and bit 4 takes text
    // 1.
    qsizetype next = 0;
    for (std::size_t bit = 0; bit < std::size(paletteMemoTexts); ++bit) {
        if (m_presentTexts & (1u << bit))
            row.*paletteMemoTexts[bit] = m_texts.at(next++);
    }
    return row;
}

} // namespace quorlin::ui::palette
