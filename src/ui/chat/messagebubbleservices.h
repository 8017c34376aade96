#pragma once

#include "storage/source.h"
#include "storage/wiki.h"

#include <QString>

#include <functional>
#include <optional>

namespace quorlin::platform {
class DelayedCalls;
}

namespace quorlin::ui::chat {

// What a bubble reads: memos and wiki pages by id (a failed read counts as none) and their
// note or page files (none when missing or unreadable).
struct MessageBubbleServices {
    QString dataRoot;
    std::function<std::optional<storage::Source>(const QString &id)> findSource;
    std::function<std::optional<storage::Wiki>(const QString &id)> findWiki;
    std::function<std::optional<QString>(const storage::Source &)> sourceMarkdown;
    std::function<std::optional<QString>(const storage::Wiki &)> wikiMarkdown;
    platform::DelayedCalls *calls = nullptr; // null: Qt's timers
};

} // namespace quorlin::ui::chat
