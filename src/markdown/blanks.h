#pragma once

#include <QChar>
#include <QStringView>

namespace quorlin::markdown {

// A blank inside a line: a tab or any Unicode space separator (the ordinary, no-break and
// ideographic space among them). Line breaks are not blanks. The one definition that Markdown
// line rules, table cells and the wiki's trimming share.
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

} // namespace quorlin::markdown
