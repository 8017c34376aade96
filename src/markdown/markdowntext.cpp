#include "markdown/markdowntext.h"

#include "markdown/blanks.h"
#include "markdown/markdownhighlighter.h"
#include "markdown/markdownsyntax.h"
#include "markdown/richmemodocument.h"
#include "platform/graphemes.h"

#include <QStringList>

#include <algorithm>

namespace quorlin::markdown {

namespace {

// Every character that ends a line for the preview: LF, VT, FF, CR, NEL, LS and PS (a CR LF
// pair splits once, the empty piece between them is dropped anyway).
bool isNewline(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x0085 || u == 0x2028 || u == 0x2029;
}

// The UTF-16 length of the first count grapheme clusters, or -1 when the text has no more
// than count of them.
qsizetype prefixLengthOfCharacters(const QString &text, int count)
{
    if (count <= 0)
        return text.isEmpty() ? -1 : 0;
    const qsizetype length = platform::graphemePrefixLength(text, count);
    return length < text.size() ? length : -1;
}

bool hasCheckbox(const QString &line)
{
    return line.contains(u"[ ]") || line.contains(u"[x]") || line.contains(u"[X]");
}

QString withCheckboxesCleared(QString line)
{
    return line.replace(QStringLiteral("[x]"), QStringLiteral("[ ]"))
        .replace(QStringLiteral("[X]"), QStringLiteral("[ ]"));
}

} // namespace

QString unescapeMarkdownText(const QString &text)
{
    if (!text.contains(u'\\') && !text.contains(u"<br"))
        return text;
    QString result;
    result.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == u'\\' && i + 1 < n && RichMemoDocument::isEscapablePunctuation(text[i + 1])) {
            result.append(text[i + 1]);
            i += 2;
        } else if (c == u'<' && QStringView(text).sliced(i).startsWith(u"<br>")) {
            result.append(u' ');
            i += 4;
        } else {
            result.append(c);
            ++i;
        }
    }
    return result;
}

QString firstLinePreview(const QString &text, int limit, bool cleanMarkdown)
{
    // A line is cut after this many code units before it is cleaned: the preview shows at most
    // limit characters, and a memo of one line of millions of characters (the palette and the
    // lists preview every memo) must cost no more than a short one.
    const qsizetype longestPiece = std::max<qsizetype>(qsizetype(limit) * 8, 1024);
    QString candidate;
    bool found = false;
    qsizetype pieceStart = 0;
    for (qsizetype i = 0; i <= text.size() && !found; ++i) {
        const bool lineEnds = i == text.size() || isNewline(text[i]);
        if (!lineEnds && i - pieceStart < longestPiece)
            continue;
        const QString piece = trimmedBlankText(text.sliced(pieceStart, i - pieceStart));
        if (!piece.isEmpty()) {
            candidate = piece;
            found = true;
        }
        pieceStart = lineEnds ? i + 1 : i;
    }
    if (!found)
        candidate = text.trimmed();

    if (cleanMarkdown) {
        const QString cleaned = trimmedBlankText(
            unescapeMarkdownText(MarkdownHighlighter::stripMarkers(candidate)));
        // A line made only of markers keeps its markers rather than showing nothing.
        if (!cleaned.isEmpty())
            candidate = cleaned;
    }

    const qsizetype cut = prefixLengthOfCharacters(candidate, limit);
    if (cut >= 0)
        return candidate.left(cut) + QChar(0x2026);
    return candidate;
}

std::optional<QString> replaceTitleHeading(const QString &text, const QString &title)
{
    QStringList lines = text.split(u'\n');
    for (QString &line : lines) {
        const QString trimmed = trimmedSpacesAndTabs(line);
        if (trimmed.isEmpty())
            continue;
        if (!trimmed.startsWith(u"# "))
            return std::nullopt;
        line = QStringLiteral("# ") + title;
        return lines.join(u'\n');
    }
    return std::nullopt;
}

bool isCheckboxOnlyChange(const QString &current, const QString &changed)
{
    const QStringList before = current.split(u'\n');
    const QStringList after = changed.split(u'\n');
    if (before.size() != after.size())
        return false;
    bool anyDifference = false;
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (before[i] == after[i])
            continue;
        anyDifference = true;
        if (!hasCheckbox(before[i]) || !hasCheckbox(after[i]))
            return false;
        if (withCheckboxesCleared(before[i]) != withCheckboxesCleared(after[i]))
            return false;
    }
    return anyDifference;
}

} // namespace quorlin::markdown
