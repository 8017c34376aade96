#include "kit/whole.h"
#include "kit/leaning.h"

namespace kit {

QString greeting()
{
    const QString text = QStringLiteral("안녕");
    return startsBlank(text) ? text.trimmed() : text;
}

} // namespace kit
