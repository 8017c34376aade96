#include "markdown/textparts.h"

#include "platform/graphemes.h"

namespace quorlin::markdown {

namespace {

bool isLoneLineFeed(QStringView text, qsizetype index)
{
    return text.at(index) == QLatin1Char('\n') &&
           (index == 0 || text.at(index - 1) != QLatin1Char('\r'));
}

// The index of the last lone line feed (or, with lineFeed false, space) before `end`; -1 if none.
qsizetype lastCutCharacter(QStringView text, qsizetype end, bool lineFeed)
{
    for (qsizetype i = end - 1; i >= 0; --i) {
        if (lineFeed ? isLoneLineFeed(text, i) : text.at(i) == QLatin1Char(' '))
            return i;
    }
    return -1;
}

// The text's length in characters when it has at most limit of them, else limit + 1: counting
// stops there, so a long text costs no more than its first limit characters.
qsizetype countUpTo(QStringView text, qsizetype limit)
{
    if (platform::graphemePrefixLength(text, limit) < text.size())
        return limit + 1;
    return platform::graphemeCount(text);
}

void appendTrimmed(QStringList &list, QStringView piece)
{
    const QString trimmed = piece.trimmed().toString();
    if (!trimmed.isEmpty())
        list.append(trimmed);
}

} // namespace

QStringList paragraphs(const QString &text)
{
    QStringList result;
    qsizetype start = 0;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (isLoneLineFeed(text, i) && text.at(i + 1) == QLatin1Char('\n')) {
            appendTrimmed(result, QStringView(text).sliced(start, i - start));
            start = i + 2;
            ++i;
        }
    }
    appendTrimmed(result, QStringView(text).sliced(start));
    return result;
}

QStringList splitLongParagraph(const QString &paragraph, int maxChars,
                               const std::function<bool()> &stopRequested)
{
    QStringList pieces;
    QStringView remainder(paragraph);
    while (true) {
        if (stopRequested && stopRequested())
            return pieces;
        const qsizetype windowLength = platform::graphemePrefixLength(remainder, maxChars);
        if (windowLength == remainder.size())
            break; // at most maxChars characters left
        const QStringView window = remainder.first(windowLength);
        qsizetype found = lastCutCharacter(window, window.size(), true);
        if (found < 0)
            found = lastCutCharacter(window, window.size(), false);
        qsizetype cut = windowLength;
        if (found >= 0 && platform::graphemeCount(window.first(found)) > maxChars / 2)
            cut = found;
        appendTrimmed(pieces, remainder.first(cut));
        remainder = remainder.sliced(cut);
    }
    appendTrimmed(pieces, remainder);
    return pieces;
}

QStringList splitIntoParts(const QString &text, int maxChars,
                           const std::function<bool()> &stopRequested)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    if (countUpTo(trimmed, maxChars) <= maxChars)
        return {trimmed};

    QStringList result;
    QString current;
    qsizetype currentLength = 0;
    for (const QString &paragraph : paragraphs(trimmed)) {
        if (stopRequested && stopRequested())
            return result;
        const qsizetype length = countUpTo(paragraph, maxChars);
        if (length > maxChars) {
            if (!current.isEmpty()) {
                result.append(current);
                current.clear();
                currentLength = 0;
            }
            result.append(splitLongParagraph(paragraph, maxChars, stopRequested));
        } else if (current.isEmpty()) {
            current = paragraph;
            currentLength = length;
        } else if (currentLength + 2 + length <= maxChars) {
            current += QStringLiteral("\n\n") + paragraph;
            currentLength += 2 + length;
        } else {
            result.append(current);
            current = paragraph;
            currentLength = length;
        }
    }
    if (!current.isEmpty())
        result.append(current);
    return result;
}

} // namespace quorlin::markdown
