#pragma once

#include <QString>

namespace kit {

QString greeting();

} // namespace kit
