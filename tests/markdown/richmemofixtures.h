#pragma once

// Builders and printers for rich memo paragraphs in the tests.

#include "markdown/richmemodocument.h"

#include <ostream>

namespace quorlin::markdown {

namespace style {
constexpr int plain = 0;
constexpr int bold = 1;
constexpr int italic = 2;
constexpr int strike = 4;
constexpr int code = 8;
} // namespace style

using Block = RichMemoDocument::Block;

struct RunSpec {
    const char *text; // UTF-8
    int style;
};

// A paragraph made of runs in order; neighbours of one style are kept apart as given.
inline RichMemoParagraph paragraph(Block block, std::initializer_list<RunSpec> runs)
{
    RichMemoParagraph p{block, {}, {}};
    for (const RunSpec &run : runs) {
        const QString text = QString::fromUtf8(run.text);
        p.text.append(text);
        p.runs.append({int(text.size()), RichMemoDocument::Inline::fromInt(run.style)});
    }
    return p;
}

inline RichMemoParagraph paragraph(Block block, const char *plainText)
{
    if (*plainText == 0)
        return {block, {}, {}};
    return paragraph(block, {{plainText, style::plain}});
}

inline std::string printable(QString text)
{
    return text.replace(QChar(0x2028), QStringLiteral("<LS>"))
        .replace(u'\n', QStringLiteral("\\n"))
        .toStdString();
}

inline void PrintTo(const RichMemoParagraph &p, std::ostream *os)
{
    *os << p.block.token().toStdString() << " \"" << printable(p.text) << "\" [";
    for (const RichMemoParagraph::Run &run : p.runs)
        *os << " " << run.length << ":" << run.style.toInt();
    *os << " ]";
}

inline void PrintTo(const RichMemoDocument::InlineRun &run, std::ostream *os)
{
    *os << "(\"" << printable(run.text) << "\", " << run.style.toInt() << ")";
}

} // namespace quorlin::markdown
