#pragma once

#include "storage/source.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace quorlin::ui::palette {

// A memo of the snapshot: the light row its palette item and the route it opens carry (no
// bodies and no summary; the entry holds the searched text), packed, because the snapshot keeps
// one for every memo and a Source takes ~700 bytes. source() gives that row back as it was.
// A plain value; any thread.
class PaletteMemo {
public:
    PaletteMemo() = default;
    // Keeps row's fields but its bodies, summary and body head, and whether content is present.
    explicit PaletteMemo(const storage::Source &row);
    storage::Source source() const;

    QString id;
    storage::SourceType type = storage::SourceType::note;
    std::optional<QString> application;

private:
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
    storage::ProcessingStatus m_processingStatus = storage::ProcessingStatus::pending;
    storage::MarkdownStatus m_markdownStatus = storage::MarkdownStatus::pending;
    storage::SourceRevisionReason m_markdownReason = storage::SourceRevisionReason::generation;
    bool m_titleEdited = false;
    bool m_markdownEdited = false;
    bool m_hasContent = false;
};

} // namespace quorlin::ui::palette
