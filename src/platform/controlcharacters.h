#pragma once

#include <QString>

namespace quorlin::platform {

// A title from outside (a model's reply) as one line of what can be shown and stored in a file
// name: the white-space controls (tab, line feed, vertical tab, form feed, carriage return and
// next line U+0085) and the line and paragraph separators (U+2028, U+2029) each become a space;
// every other control character (NUL, ESC, BEL, DEL and the rest of C0 and C1), the
// bidirectional controls (U+061C, U+200E, U+200F, U+202A–U+202E, U+2066–U+2069), the zero-width
// space U+200B, the word joiner U+2060 and U+FEFF are dropped. Everything else stays (the
// zero-width joiner and non-joiner too) but an unpaired surrogate, which becomes U+FFFD
// (withUnpairedSurrogatesReplaced), and nothing is trimmed.
//
// Any thread (a pure function).
QString withoutControlCharacters(const QString &text);

// text with every unpaired surrogate (half of a UTF-16 pair without its other half) replaced by
// U+FFFD. Such a half has no UTF-8 form, and the encoders disagree on what to write for it (the
// file system's gives U+FFFD, a plain conversion "?"): a name made from it would be stored one
// way and made on disk the other. withoutControlCharacters does this as well.
//
// Any thread (a pure function).
QString withUnpairedSurrogatesReplaced(const QString &text);

} // namespace quorlin::platform
