#include "platform/controlcharacters.h"

#include <algorithm>

namespace quorlin::platform {

namespace {

enum class Treatment { keep, drop, space };

Treatment treatmentOf(QChar c)
{
    const char16_t u = c.unicode();
    // The white-space controls, and the line and paragraph separators, which break a line as well.
    if ((u >= 0x09 && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029)
        return Treatment::space;
    // C0 (U+0000–U+001F), DEL (U+007F) and C1 (U+0080–U+009F).
    if (u <= 0x1F || (u >= 0x7F && u <= 0x9F))
        return Treatment::drop;
    // The bidirectional controls, which turn the text after them around in a name or a title
    // ("U+202E" shows "gpj.exe" as "exe.jpg"), the zero-width space, the word joiner and the
    // byte-order mark, which make two names that look the same differ. The zero-width joiner and
    // non-joiner stay: emoji sequences and some scripts need them.
    if (u == 0x061C || u == 0x200B || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E)
        || u == 0x2060 || (u >= 0x2066 && u <= 0x2069) || u == 0xFEFF)
        return Treatment::drop;
    return Treatment::keep;
}

} // namespace

QString withUnpairedSurrogatesReplaced(const QString &text)
{
    QString repaired;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (!c.isSurrogate())
            continue;
        if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (repaired.isNull())
            repaired = text;
        repaired[i] = QChar::ReplacementCharacter;
    }
    return repaired.isNull() ? text : repaired;
}

QString withoutControlCharacters(const QString &original)
{
    const QString text = withUnpairedSurrogatesReplaced(original);
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return treatmentOf(c) == Treatment::keep; }))
        return text;
    QString cleaned;
    cleaned.reserve(text.size());
    for (const QChar c : text) {
        switch (treatmentOf(c)) {
        case Treatment::keep:
            cleaned.append(c);
            break;
        case Treatment::space:
            cleaned.append(u' ');
            break;
        case Treatment::drop:
            break;
        }
    }
    return cleaned;
}

} // namespace quorlin::platform
