#pragma once

#include "storage/source.h"

#include <QString>

namespace quorlin::ui::design {

// The symbol name of a source kind, as the source icon draws it. Header-only and free of
// widgets, so the palette's logic can name the same symbol without linking the design module.
inline QString sourceSymbolName(storage::SourceType type)
{
    switch (type) {
    case storage::SourceType::selectedText:
        return QStringLiteral("text.quote");
    case storage::SourceType::screenshot:
        return QStringLiteral("photo");
    case storage::SourceType::note:
        return QStringLiteral("note.text");
    case storage::SourceType::voice:
        return QStringLiteral("mic");
    case storage::SourceType::file:
        break;
    }
    return QStringLiteral("doc");
}

} // namespace quorlin::ui::design
