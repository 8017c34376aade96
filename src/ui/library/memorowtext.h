#pragma once

#include "storage/source.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorlin::ui::library {

// What a memo row shows, as plain values: the views only place them.
//
// Any thread (pure functions).

// The accessible name of the kind icon ("웹에서 고른 글", "고른 글", "스크린샷", ...).
QString memoKindLabel(const storage::Source &memo);
// The preview line: the first present of summary, content, OCR text and transcript (an empty
// field counts as present), line feeds turned into spaces and trimmed; none when that is empty
// or equals the display title.
std::optional<QString> memoPreview(const storage::Source &memo);
// The first three entries of the memo's topics when they decode as a JSON array of strings;
// empty for anything else.
QStringList memoTopicChips(const storage::Source &memo);
// The facts joined by " · ": the file badge, the application (trimmed of spaces and tabs, not
// for files), the page's host without a leading "www." and the relative day of the capture.
QString memoFacts(const storage::Source &memo, const QDateTime &now);
// The attachment symbol of the facts ("photo", "doc", "waveform"); empty without attachment.
QString memoAttachmentSymbol(const storage::Source &memo);
// The failure mark's tooltip: the error (or the generic text) and what to do about it.
QString memoFailureTip(const storage::Source &memo);

} // namespace quorlin::ui::library
