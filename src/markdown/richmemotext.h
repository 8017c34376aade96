#pragma once

// Character classes shared by the rich memo reader and writer (internal to this folder).

#include "markdown/blanks.h"

#include <QChar>
#include <QStringView>

namespace quorlin::markdown::richmemotext {

inline constexpr char16_t lineSeparator = 0x2028;

// A blank as the fence and table tests see it: a tab or any Unicode space separator.
using markdown::isBlank;
using markdown::withoutLeadingBlanks;

// The first code point of text, or 0 for the empty text.
inline char32_t firstCodePoint(QStringView text)
{
    if (text.isEmpty())
        return 0;
    if (text.size() >= 2 && text[0].isHighSurrogate() && text[1].isLowSurrogate())
        return QChar::surrogateToUcs4(text[0], text[1]);
    return text[0].unicode();
}

} // namespace quorlin::markdown::richmemotext
