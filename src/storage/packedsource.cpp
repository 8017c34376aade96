/*
 * Packs a light memo row into a small value and rebuilds a list row from it. The constructor walks
 * a table of optional text members, appends the present ones to one list and sets a bit for each;
 * source() walks the same table to put them back. Table order, bit mask and list order thus form
 * one format and must change together.
 */
#include "storage/packedsource.h"

#include <bit>
#include <iterator>

namespace quorlin::storage {

namespace {

// PackedSource's rarely present texts, in the order of its bits.
constexpr std::optional<QString> Source::*packedSourceTexts[] = {
    &Source::screenshotPath, &Source::filePath,     &Source::audioPath,
    &Source::windowTitle,    &Source::url,          &Source::topics,
    &Source::markdownPath,   &Source::folder,       &Source::markdownError,
    &Source::summary,        &Source::bodyHead,
};
// Positions in the table above, counted from 0: folder is entry 7, summary entry 9. Inserting an
// entry before either means changing these numbers too.
constexpr unsigned packedFolderBit = 7;
constexpr unsigned packedFirstPreviewBit = 9; // summary and body head

} // namespace

// A list shows the row, and the memo's page reads the whole row again when it opens, so no
// list keeps a second copy of every body.
PackedSource::PackedSource(const Source &row, Preview preview)
    : id(row.id), type(row.type), application(row.application), m_title(row.title),
      m_capturedAt(row.capturedAt), m_createdAt(row.createdAt),
      m_markdownUpdatedAt(row.markdownUpdatedAt), m_processingAttempts(row.processingAttempts),
      m_markdownVersion(row.markdownVersion), m_markdownProgressDone(row.markdownProgressDone),
      m_markdownProgressTotal(row.markdownProgressTotal), m_processingStatus(row.processingStatus),
      m_markdownStatus(row.markdownStatus), m_markdownReason(row.markdownReason),
      m_titleEdited(row.titleEdited), m_markdownEdited(row.markdownEdited),
      m_hasContent(row.bodiesOmitted ? row.hasContent : row.content.has_value())
{
    static_assert(std::size(packedSourceTexts) <= 16);
    // Dropping the preview just ends the loop early, which works because summary and body head are
    // the last entries.
    const unsigned kept = preview == Preview::kept ? std::size(packedSourceTexts) : packedFirstPreviewBit;
    for (unsigned bit = 0; bit < kept; ++bit) {
        if (const std::optional<QString> &text = row.*packedSourceTexts[bit]) {
            m_presentTexts |= quint16(1u << bit);
            m_texts.append(*text);
        }
    }
    m_texts.squeeze();
}

void PackedSource::shareFolderName(Source &row, QSet<QString> &names)
{
    if (!row.folder)
        return;
    // QString shares its buffer on assignment, so taking the known copy lets the row's own buffer
    // go.
    const auto known = names.constFind(*row.folder);
    if (known != names.constEnd())
        row.folder = *known;
    else
        names.insert(*row.folder);
}

std::optional<QString> PackedSource::text(unsigned bit) const
{
    if (!(m_presentTexts & (1u << bit)))
        return std::nullopt;
    // A text's index is the number of present texts before it. With bits 1, 4 and 7 set the mask
    // is 146; for folder, 146 & 127 = 18 has two bits set, so it is at index 2.
    return m_texts.at(std::popcount(unsigned(m_presentTexts) & ((1u << bit) - 1)));
}

std::optional<QString> PackedSource::folder() const
{
    return text(packedFolderBit);
}

Source PackedSource::source() const
{
    Source row;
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
    // Marks hasContent as the field to trust, so packing this row again keeps the flag although
    // content is absent.
    row.bodiesOmitted = true;
    row.hasContent = m_hasContent;
    qsizetype next = 0;
    for (std::size_t bit = 0; bit < std::size(packedSourceTexts); ++bit) {
        if (m_presentTexts & (1u << bit))
            row.*packedSourceTexts[bit] = m_texts.at(next++);
    }
    return row;
}

} // namespace quorlin::storage
