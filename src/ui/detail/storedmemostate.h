#pragma once

#include "storage/source.h"
#include "storage/sourcerevision.h"

#include <QList>
#include <QString>

#include <optional>

namespace quorlin::ui::detail {

// What one read of the memo page's storage brings back.
struct StoredMemoState {
    std::optional<storage::Source> row; // none: gone or unreadable (logged)
    QList<storage::SourceRevision> revisions;
    std::optional<QString> markdown; // the note file's text, when asked for
};

} // namespace quorlin::ui::detail
