#pragma once

// Character classes shared by the rich memo reader and writer (internal to this folder).

#include "markdown/blanks.h"
#include "platform/graphemes.h"

#include <QChar>
#include <QStringView>

#include <vector>

namespace quorlin::markdown::richmemotext {

inline constexpr char16_t lineSeparator = 0x2028;

// A blank as the fence and table tests see it: a tab or any Unicode space separator.
using markdown::isBlank;
using markdown::withoutLeadingBlanks;

// White space beside an inline marker, which a marker can neither open before nor close after:
// CommonMark's Unicode white space (a tab, line feed, form feed, carriage return or space
// separator). A vertical tab, a next line (U+0085) or a line or paragraph separator is none, so
// a style ending in one keeps it: the reader and the writer must agree on this one set.
inline bool isMarkerBlank(char32_t c)
{
    return c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r'
        || QChar::category(c) == QChar::Separator_Space;
}

// The characters the reader takes by themselves, whatever follows them: the markers "*", "_"
// and "~", the backtick of code spans, the ">" that ends a line-break tag (and starts a quote)
// and the "|" of a table row, which the writer escapes when a body line starts with it.
inline bool standsAlone(QChar c)
{
    return c == u'*' || c == u'_' || c == u'~' || c == u'`' || c == u'>' || c == u'|';
}

// The boundaries of the characters the inline syntax reads, from 0 to text.size(): grapheme
// clusters, except that a character that standsAlone is always one of its own. A combining mark
// (or another extending character) after a closing marker, a backtick or "<br>" is then text
// after it, as CommonMark, which reads code points, has it; otherwise the marker could not
// close and the run before it would lose its style, the tag would read back as its letters, and
// a backslash before a "|" or ">" that a mark follows would not escape it.
inline std::vector<qsizetype> inlineCharacterBoundaries(QStringView text)
{
    std::vector<qsizetype> bounds = platform::graphemeBoundaries(text);
    std::vector<qsizetype> split;
    split.reserve(bounds.size());
    for (size_t k = 0; k + 1 < bounds.size(); ++k) {
        split.push_back(bounds[k]);
        if (bounds[k + 1] - bounds[k] > 1 && standsAlone(text[bounds[k]]))
            split.push_back(bounds[k] + 1);
    }
    split.push_back(bounds.back());
    return split;
}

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
