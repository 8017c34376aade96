/*
 * Writes messages to Qt's logging under a prefix, after turning characters that could break or
 * reorder a line into escapes. The log functions escape the message themselves; loggable also
 * shortens an outside text before it is placed in a message.
 */
#include "platform/log.h"

#include <QDebug>

#include <algorithm>

namespace quorlin {

namespace {

bool breaksTheLine(char16_t unit)
{
    const QChar c(unit);
    if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line
        || c.category() == QChar::Separator_Paragraph)
        return true;
    // Embeddings, overrides and isolates turn the rest of a line around on screen.
    return (unit >= 0x202A && unit <= 0x202E) || (unit >= 0x2066 && unit <= 0x2069);
}

QString escapedUnit(char16_t unit)
{
    switch (unit) {
    case u'\n': return QStringLiteral("\\n");
    case u'\r': return QStringLiteral("\\r");
    case u'\t': return QStringLiteral("\\t");
    default: break;
    }
    const bool small = unit < 0x100;
    return (small ? QStringLiteral("\\x") : QStringLiteral("\\u"))
        + QString::number(uint(unit), 16).toUpper().rightJustified(small ? 2 : 4, QLatin1Char('0'));
}

} // namespace

QString escapedControls(const QString &text)
{
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return breaksTheLine(c.unicode()); }))
        return text;
    QString escaped;
    escaped.reserve(text.size() + 16);
    for (const QChar c : text) {
        if (breaksTheLine(c.unicode()))
            escaped += escapedUnit(c.unicode());
        else
            escaped += c;
    }
    return escaped;
}

QString loggable(const QString &text, qsizetype limit)
{
    if (text.size() <= limit)
        return escapedControls(text);
    qsizetype cut = std::max<qsizetype>(limit, 0);
    // A surrogate pair stays whole or goes whole.
    if (cut > 0 && text.at(cut - 1).isHighSurrogate())
        --cut;
    // Cut before escaping, so limit and the number shown count units of the original, and the
    // result may be longer than limit: 250 units at limit 200 end in "…(+50)", or in "…(+51)" when
    // the unit at index 199 is a high surrogate.
    return escapedControls(text.left(cut)) + QStringLiteral("…(+%1)").arg(text.size() - cut);
}

void logWithPrefix(const QString &prefix, const QString &message)
{
    // Without noquote QDebug would put the string in quotes and escape it again. Only message is
    // escaped here; prefix goes out as given.
    qInfo().noquote() << prefix + escapedControls(message);
}

void logInfo(const QString &message)
{
    logWithPrefix(QStringLiteral("[Quorlin] "), message);
}

void logWarning(const QString &message)
{
    qWarning().noquote() << QStringLiteral("[Quorlin] ") + escapedControls(message);
}

void logAuth(const QString &message)
{
    logWithPrefix(QStringLiteral("[Quorlin][auth] "), message);
}

} // namespace quorlin
