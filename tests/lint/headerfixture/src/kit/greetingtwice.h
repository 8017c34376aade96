#pragma once

#include "kit/whole.h"

namespace kit {

inline QString greetingTwice()
{
    return greeting() + greeting();
}

} // namespace kit
