#pragma once

#include <QFuture>
#include <QString>

#include <functional>
#include <optional>

namespace quorlin::ui::detail {

// What the memo page asks of the processing queue.
struct SourceDetailQueueCalls {
    // A new note from the text stored when the queue gets to it; the page's saves alone store
    // the text.
    std::function<QFuture<void>(const QString &sourceId)> reprocess;
    std::function<QFuture<void>(const QString &sourceId)> reindex;
    // "다시 정리" of a failed note; empty where the caller offers none.
    std::function<QFuture<void>(const QString &sourceId)> retry;
};

// The queue as it is at the moment of asking: none before the application started one. The page
// asks again after each wait, since the queue may have gone meanwhile.
using SourceDetailQueue = std::function<std::optional<SourceDetailQueueCalls>()>;

// Has search follow the memo's new note, when there is a queue; nothing waits for it.
inline void requestReindex(const SourceDetailQueue &queue, const QString &sourceId)
{
    if (const auto calls = queue())
        (void)calls->reindex(sourceId);
}

} // namespace quorlin::ui::detail
