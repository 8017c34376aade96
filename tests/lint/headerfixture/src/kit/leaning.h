#pragma once

#include <QChar>

namespace kit {

// Uses QString, which only its includers' earlier includes bring in.
inline bool startsBlank(const QString &text)
{
    return !text.isEmpty() && text.front().isSpace();
}

} // namespace kit
