#pragma once

#include <QChar>

namespace kit {

// Uses QString without including it, and is no library's source, so no check of its own sees it.
inline bool endsBlank(const QString &text)
{
    return !text.isEmpty() && text.back().isSpace();
}

} // namespace kit
