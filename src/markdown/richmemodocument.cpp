/*
 * Builds line kinds and converts them to and from the short tokens that stand for them. The named
 * constructors clamp their number, and reading a token goes through them, so a token with any
 * number still gives a block in range. Writing a token then puts out the stored number as it is.
 * The key hash at the end serves the lookup of cached lines.
 */
#include "markdown/richmemodocument.h"

#include <QHashFunctions>

#include <algorithm>

namespace quorlin::markdown {

namespace {

// The integer a token spells after its prefix: an optional sign and decimal digits, nothing
// else. Anything that is not such a number, or does not fit, reads as 0.
int tokenNumber(QStringView rest)
{
    if (rest.isEmpty())
        return 0;
    // A sign is skipped only for the digit check; a lone "-" leaves nothing after it and reads as
    // 0.
    qsizetype i = (rest[0] == u'-' || rest[0] == u'+') ? 1 : 0;
    if (i == rest.size())
        return 0;
    // Needed because toLongLong ignores surrounding whitespace: without this check " 2" would read
    // as 2 instead of 0.
    for (qsizetype k = i; k < rest.size(); ++k) {
        if (rest[k] < u'0' || rest[k] > u'9')
            return 0;
    }
    bool ok = false;
    const qlonglong value = rest.toLongLong(&ok);
    // Clamped before narrowing, since 4294967298 cast straight to int would wrap to 2; here it
    // gives 1000, which a list constructor lowers to 6. A number too big for 64 bits fails the
    // conversion and gives 0.
    return ok ? int(std::clamp<qlonglong>(value, -1000, 1000)) : 0;
}

int clampedDepth(int depth)
{
    return std::clamp(depth, 0, RichMemoDocument::maxDepth);
}

} // namespace

bool RichMemoDocument::isEscapablePunctuation(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x21 && u <= 0x2F) || (u >= 0x3A && u <= 0x40) || (u >= 0x5B && u <= 0x60)
        || (u >= 0x7B && u <= 0x7E);
}

RichMemoDocument::Block RichMemoDocument::Block::heading(int level)
{
    return Block(Kind::heading, std::clamp(level, 1, 6), false);
}

RichMemoDocument::Block RichMemoDocument::Block::bullet(int depth)
{
    return Block(Kind::bullet, clampedDepth(depth), false);
}

RichMemoDocument::Block RichMemoDocument::Block::numbered(int depth)
{
    return Block(Kind::numbered, clampedDepth(depth), false);
}

RichMemoDocument::Block RichMemoDocument::Block::checklist(int depth, bool checked)
{
    return Block(Kind::checklist, clampedDepth(depth), checked);
}

RichMemoDocument::Block RichMemoDocument::Block::fromToken(QStringView token)
{
    if (token == u"quote")
        return quote();
    if (token == u"literal")
        return literal();
    // A token written by another build may carry any number, "ul-1" or "ol99": the number is
    // clamped here so that nothing indexing by depth can step outside 0–6.
    if (token.startsWith(u'h'))
        return heading(tokenNumber(token.sliced(1)));
    // The length check keeps sliced(2) within a one-character token. For "ul-1" the rest is "-1",
    // which ends as depth 0.
    const QStringView rest = token.size() >= 2 ? token.sliced(2) : QStringView();
    if (token.startsWith(u"ul"))
        return bullet(tokenNumber(rest));
    if (token.startsWith(u"ol"))
        return numbered(tokenNumber(rest));
    if (token.startsWith(u"cx"))
        return checklist(tokenNumber(rest), true);
    if (token.startsWith(u"co"))
        return checklist(tokenNumber(rest), false);
    return body();
}

QString RichMemoDocument::Block::token() const
{
    switch (m_kind) {
    case Kind::body:
        return QStringLiteral("body");
    case Kind::heading:
        return u'h' + QString::number(m_value);
    case Kind::quote:
        return QStringLiteral("quote");
    case Kind::bullet:
        return QStringLiteral("ul") + QString::number(m_value);
    case Kind::numbered:
        return QStringLiteral("ol") + QString::number(m_value);
    case Kind::checklist:
        return (m_checked ? QStringLiteral("cx") : QStringLiteral("co")) + QString::number(m_value);
    case Kind::literal:
        return QStringLiteral("literal");
    }
    return QStringLiteral("body");
}

size_t qHash(const RichMemoDocument::LineCache::Key &key, size_t seed)
{
    // Covers the same four fields that Key's equality compares; a field hashed but not compared
    // could make equal keys miss each other.
    return qHashMulti(seed, key.text, key.runs, key.literal, key.body);
}

} // namespace quorlin::markdown
