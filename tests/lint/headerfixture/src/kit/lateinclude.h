#pragma once

#include <QChar>

namespace kit {

// Uses QString before the include that declares it.
inline bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

} // namespace kit

#include <QString>
