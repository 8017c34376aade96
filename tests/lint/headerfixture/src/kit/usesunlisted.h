#pragma once

#include "kit/unlisted.h"

#include <QString>

namespace kit {

inline bool isPadded(const QString &text)
{
    return endsBlank(text);
}

} // namespace kit
