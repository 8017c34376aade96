#pragma once

// Trimming shared by the page parser and the list filter (internal to this folder).

#include <QChar>
#include <QStringView>

namespace quorlin::wiki::blanks {

// A tab or any Unicode space separator (the ordinary, no-break and ideographic space among
// them). Line breaks are not blanks.
inline bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

inline QStringView withoutLeadingBlanks(QStringView text)
{
    qsizetype begin = 0;
    while (begin < text.size() && isBlank(text[begin]))
        ++begin;
    return text.sliced(begin);
}

inline QStringView trimmedBlanks(QStringView text)
{
    text = withoutLeadingBlanks(text);
    qsizetype end = text.size();
    while (end > 0 && isBlank(text[end - 1]))
        --end;
    return text.first(end);
}

} // namespace quorlin::wiki::blanks
