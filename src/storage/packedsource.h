#pragma once

#include "storage/source.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace quorlin::storage {

// A light memo row packed for the lists that keep one for every memo (the memo library, the
// palette's snapshot): a Source takes ~700 bytes, mostly absent optionals, this ~220. Keeps the
// row but its bodies (content, OCR text, transcript, note) and whether content is present;
// source() gives that row back as a list row (bodiesOmitted). The accessors read the fields the
// filters and sorts need without unpacking the row.
// A plain value; any thread.
class PackedSource {
public:
    // Whether the summary and the body head, a list row's preview, are kept. The palette drops
    // them: its search entry already holds the texts it shows.
    enum class Preview { kept, dropped };

    PackedSource() = default;
    explicit PackedSource(const Source &row, Preview preview = Preview::kept);
    // Points row's folder at the copy of the same name in names, adding it when new: a list of
    // tens of thousands of rows keeps one copy of each of its few dozen folder names.
    static void shareFolderName(Source &row, QSet<QString> &names);
    Source source() const;

    QString id;
    SourceType type = SourceType::note;
    std::optional<QString> application;

    const std::optional<QString> &title() const { return m_title; }
    const QDateTime &capturedAt() const { return m_capturedAt; }
    const std::optional<QDateTime> &markdownUpdatedAt() const { return m_markdownUpdatedAt; }
    std::optional<QString> folder() const;
    // Source::displayTitle of the row.
    QString displayTitle() const { return source().displayTitle(); }

    bool operator==(const PackedSource &other) const = default;

private:
    std::optional<QString> text(unsigned bit) const;

    std::optional<QString> m_title;
    QDateTime m_capturedAt;
    QDateTime m_createdAt;
    std::optional<QDateTime> m_markdownUpdatedAt;
    qint64 m_processingAttempts = 0;
    qint64 m_markdownVersion = 0;
    std::optional<qint64> m_markdownProgressDone;
    std::optional<qint64> m_markdownProgressTotal;
    // The texts most memos leave absent, those present in their fixed order; m_presentTexts has
    // one bit per text.
    QList<QString> m_texts;
    quint16 m_presentTexts = 0;
    ProcessingStatus m_processingStatus = ProcessingStatus::pending;
    MarkdownStatus m_markdownStatus = MarkdownStatus::pending;
    SourceRevisionReason m_markdownReason = SourceRevisionReason::generation;
    bool m_titleEdited = false;
    bool m_markdownEdited = false;
    bool m_hasContent = false;
};

} // namespace quorlin::storage
