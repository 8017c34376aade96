#pragma once

#include "storage/wiki.h"

#include <QStringList>

namespace quorlin::wiki {

// The mark after a wiki row's title.
enum class WikiRowMark {
    none,       // completed and not in the attention set
    organizing, // pending or processing: a spinner and "정리 중"
    failed,     // the badge "정리 실패", whatever the attention set says
    attention,  // completed and in the attention set: "정리 제안 있음"
};

WikiRowMark wikiRowMark(storage::MarkdownStatus status, bool needsAttention);

// The meta line of a row without its date part, in order: the folder (only when showsFolder
// and the page has one), "메모 N개", "관련 위키 N" (only when relatedCount > 0). The view adds
// the day label + " 갱신" and joins the parts with " · ".
QStringList wikiRowMetaParts(const storage::Wiki &wiki, qint64 relatedCount, bool showsFolder);

} // namespace quorlin::wiki
