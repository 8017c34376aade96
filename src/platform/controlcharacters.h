#pragma once

#include <QString>

namespace quorlin::platform {

// A title from outside (a model's reply) as one line of what can be shown and stored in a file
// name: the white-space controls (tab, line feed, vertical tab, form feed, carriage return and
// next line U+0085) each become a space, every other control character (NUL, ESC, BEL, DEL and
// the rest of C0 and C1) is dropped. Everything else stays, and nothing is trimmed.
//
// Any thread (a pure function).
QString withoutControlCharacters(const QString &text);

} // namespace quorlin::platform
