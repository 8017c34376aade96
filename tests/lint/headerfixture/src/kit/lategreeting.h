#pragma once

#include <QString>

namespace kit {

// Uses greeting() before the include that declares it.
inline QString loudGreeting()
{
    return greeting().toUpper();
}

} // namespace kit

#include "kit/whole.h"
