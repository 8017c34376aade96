#include "platform/controlcharacters.h"

#include <algorithm>

namespace quorlin::platform {

namespace {

// C0 (U+0000–U+001F), DEL (U+007F) and C1 (U+0080–U+009F).
bool isControlCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return u <= 0x1F || (u >= 0x7F && u <= 0x9F);
}

bool isWhiteSpaceControl(char16_t u)
{
    return (u >= 0x09 && u <= 0x0D) || u == 0x85;
}

} // namespace

QString withoutControlCharacters(const QString &text)
{
    if (std::none_of(text.cbegin(), text.cend(), isControlCharacter))
        return text;
    QString cleaned;
    cleaned.reserve(text.size());
    for (const QChar c : text) {
        if (!isControlCharacter(c))
            cleaned.append(c);
        else if (isWhiteSpaceControl(c.unicode()))
            cleaned.append(u' ');
    }
    return cleaned;
}

} // namespace quorlin::platform
