#pragma once

#include <QChar>
#include <QString>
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

// A space or a tab: the only blanks that Markdown's syntax counts in indents and markers.
inline bool isSpaceOrTab(QChar c)
{
    return c == u' ' || c == u'\t';
}

inline QStringView trimmedBlanks(QStringView text)
{
    text = withoutLeadingBlanks(text);
    qsizetype end = text.size();
    while (end > 0 && isBlank(text[end - 1]))
        --end;
    return text.first(end);
}

inline QString trimmedBlankText(const QString &text)
{
    return trimmedBlanks(text).toString();
}

} // namespace quorlin::markdown
