#include "chat/answermarkers.h"

#include "platform/graphemes.h"

#include <QRegularExpression>

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

namespace quorlin::chat {

namespace {

const QRegularExpression &usedLinePattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("<<\\s*used\\s*:([^>]*)>>"),
        QRegularExpression::CaseInsensitiveOption
            | QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

const QRegularExpression &usedItemPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("(WIKI|MEMO|W|M)\\s*(\\d+)"),
        QRegularExpression::CaseInsensitiveOption
            | QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

const QRegularExpression &bracketNumberPattern()
{
    static const QRegularExpression pattern(QStringLiteral("\\s?\\[\\d+\\]"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// The text from its first character that is not white space or a line break.
QStringView restOf(const QString &text)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start).isSpace())
        ++start;
    return QStringView(text).mid(start);
}

// Whether text begins with prefix as whole characters (the cluster does not go on past it).
bool beginsWithCharacters(QStringView text, QStringView prefix)
{
    if (!text.startsWith(prefix))
        return false;
    if (text.size() == prefix.size())
        return true;
    return platform::graphemePrefixLength(text, platform::graphemeCount(prefix)) == prefix.size();
}

bool isIdentifierCharacter(QChar c)
{
    return c.unicode() < 128 && (c.isLetterOrNumber() || c == u'_');
}

qsizetype lineEnd(const QString &text, qsizetype from)
{
    const qsizetype end = text.indexOf(u'\n', from);
    return end < 0 ? text.size() : end;
}

// The opening fence of a code block on the line starting at lineStart: the fence character and
// its run length, or a zero length when the line opens none.
std::pair<QChar, qsizetype> fenceAt(const QString &text, qsizetype lineStart, qsizetype end)
{
    qsizetype i = lineStart;
    while (i < end && i - lineStart < 3 && text.at(i) == u' ')
        ++i;
    if (i >= end || (text.at(i) != u'`' && text.at(i) != u'~'))
        return {QChar(), 0};
    const QChar fence = text.at(i);
    qsizetype run = 0;
    while (i + run < end && text.at(i + run) == fence)
        ++run;
    return {fence, run >= 3 ? run : 0};
}

bool closesFence(const QString &text, qsizetype lineStart, qsizetype end, QChar fence,
                 qsizetype length)
{
    const auto [c, run] = fenceAt(text, lineStart, end);
    if (run < length || c != fence)
        return false;
    qsizetype i = lineStart;
    while (text.at(i) != fence)
        ++i;
    for (i += run; i < end; ++i) {
        if (!text.at(i).isSpace())
            return false;
    }
    return true;
}

// The ranges [begin, end) of fenced code blocks and inline code spans, in text order. An
// unclosed fence runs to the end; an unmatched backtick run (on its line) is plain text.
std::vector<std::pair<qsizetype, qsizetype>> codeRanges(const QString &text)
{
    std::vector<std::pair<qsizetype, qsizetype>> ranges;
    qsizetype proseStart = 0;
    const auto addInlineSpans = [&](qsizetype from, qsizetype to) {
        qsizetype i = from;
        while (i < to) {
            if (text.at(i) != u'`') {
                ++i;
                continue;
            }
            qsizetype run = 0;
            while (i + run < to && text.at(i + run) == u'`')
                ++run;
            // Lines are drawn as blocks of their own: a span never goes past its line.
            const qsizetype stop = std::min(to, lineEnd(text, i));
            qsizetype j = i + run;
            qsizetype close = -1;
            while (j < stop) {
                if (text.at(j) != u'`') {
                    ++j;
                    continue;
                }
                qsizetype other = 0;
                while (j + other < stop && text.at(j + other) == u'`')
                    ++other;
                if (other == run) {
                    close = j + other;
                    break;
                }
                j += other;
            }
            if (close < 0) {
                i += run;
                continue;
            }
            ranges.emplace_back(i, close);
            i = close;
        }
    };

    qsizetype line = 0;
    while (line < text.size()) {
        qsizetype end = lineEnd(text, line);
        const auto [fence, length] = fenceAt(text, line, end);
        if (length == 0) {
            line = end + 1;
            continue;
        }
        addInlineSpans(proseStart, line);
        const qsizetype blockStart = line;
        qsizetype blockEnd = text.size();
        for (line = end + 1; line < text.size(); line = end + 1) {
            end = lineEnd(text, line);
            if (closesFence(text, line, end, fence, length)) {
                blockEnd = end;
                break;
            }
        }
        ranges.emplace_back(blockStart, blockEnd);
        line = blockEnd + 1;
        proseStart = std::min(line, text.size());
    }
    if (proseStart < text.size())
        addInlineSpans(proseStart, text.size());
    return ranges;
}

} // namespace

QString noMemoryMarker()
{
    return QStringLiteral("💡 기억에 관련 정보가 없어");
}

bool startsWithNoMemoryMarker(const QString &text)
{
    return beginsWithCharacters(restOf(text), noMemoryMarker());
}

QString stripNoMemoryMarker(const QString &text)
{
    if (!startsWithNoMemoryMarker(text))
        return text;
    const QStringView rest = restOf(text);
    const qsizetype lineFeed = rest.indexOf(u'\n');
    if (lineFeed < 0)
        return QString();
    return rest.mid(lineFeed + 1).trimmed().toString();
}

std::optional<QList<UsedSource>> parseUsedSources(const QString &answer)
{
    const QRegularExpression &line = usedLinePattern();
    if (!line.isValid())
        return std::nullopt;
    QString itemList;
    bool found = false;
    for (auto it = line.globalMatch(answer); it.hasNext();) {
        itemList = it.next().captured(1);
        found = true;
    }
    if (!found)
        return std::nullopt;

    QList<UsedSource> items;
    const QRegularExpression &item = usedItemPattern();
    for (auto it = item.globalMatch(itemList); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        bool ok = false;
        const qint64 number = match.captured(2).toLongLong(&ok);
        if (!ok)
            continue; // too large, or digits of another script
        const bool wiki = match.captured(1).toUpper().startsWith(u'W');
        items.append(UsedSource{wiki ? UsedSource::Kind::wiki : UsedSource::Kind::memo, number});
    }
    return items;
}

namespace {

// Where an unfinished used-source line starts at the end of text (a stream stopped in the middle
// of "<<used: …"); -1 when there is none.
qsizetype unfinishedUsedLine(const QString &text)
{
    const qsizetype open = text.lastIndexOf(QStringLiteral("<<"));
    if (open < 0)
        return -1;
    QString tail = text.mid(open).toLower();
    tail.remove(u' ');
    const QString start = QStringLiteral("<<used");
    if (!tail.contains(QStringLiteral(">>")) && (tail.startsWith(start) || start.startsWith(tail)))
        return open;
    return -1;
}

bool hasUsedLine(const QString &text)
{
    return (usedLinePattern().isValid() && text.contains(usedLinePattern()))
        || unfinishedUsedLine(text) >= 0;
}

// Text without its used-source lines, an unfinished one at its end or a lone trailing "<".
QString withoutUsedLines(QString text)
{
    if (usedLinePattern().isValid())
        text.remove(usedLinePattern());
    if (const qsizetype open = unfinishedUsedLine(text); open >= 0)
        text.truncate(open);
    else if (!text.contains(QStringLiteral("<<")) && text.endsWith(u'<'))
        text.chop(1);
    return text;
}

QString stripUsedLinesOnce(const QString &text)
{
    return removeBracketNumbers(withoutUsedLines(text));
}

} // namespace

QString stripUsedMarkers(const QString &text)
{
    QString result = stripUsedLinesOnce(text);
    // Removing a source number can join the halves of a used-source line ("<<[8]used: …>>");
    // each round removes at least one line, so this ends.
    while (hasUsedLine(result))
        result = stripUsedLinesOnce(result);
    return result;
}

namespace {

// removeBracketNumbers without the trimming.
QString removeBracketNumbersInside(const QString &text)
{
    const QRegularExpression &pattern = bracketNumberPattern();
    const auto code = codeRanges(text);
    auto nextCode = code.begin();
    QString result;
    result.reserve(text.size());
    qsizetype copied = 0;
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const qsizetype begin = match.capturedStart();
        const qsizetype end = match.capturedEnd();
        while (nextCode != code.end() && nextCode->second <= begin)
            ++nextCode;
        if (nextCode != code.end() && nextCode->first < end)
            continue; // touches code
        const qsizetype bracket = text.lastIndexOf(u'[', end - 1);
        if (bracket > 0 && isIdentifierCharacter(text.at(bracket - 1)))
            continue; // an index such as arr[0]
        result += QStringView(text).mid(copied, begin - copied);
        copied = end;
    }
    result += QStringView(text).mid(copied);
    return result;
}

// Whether a code fence opened in text is still open at its end.
bool endsInsideFence(const QString &text)
{
    QChar fence;
    qsizetype length = 0;
    for (qsizetype line = 0; line <= text.size();) {
        const qsizetype end = lineEnd(text, line);
        if (length == 0)
            std::tie(fence, length) = fenceAt(text, line, end);
        else if (closesFence(text, line, end, fence, length))
            length = 0;
        line = end + 1;
    }
    return length > 0;
}

// Whether cleaning a text that goes on after clean can change nothing in it, nor be changed by
// it: no "<<" that could start a used-source line, and no "<" that could become one.
bool isInert(QStringView clean)
{
    return !clean.contains(QLatin1String("<<")) && !clean.endsWith(u'<');
}

} // namespace

QString removeBracketNumbers(const QString &text)
{
    return removeBracketNumbersInside(text).trimmed();
}

QString StreamedMarkerStripper::strip(const QString &text)
{
    if (m_source.isEmpty() || text.size() <= m_source.size() || !text.startsWith(m_source)) {
        m_source.clear();
        m_shown.clear();
        m_codeLine = -1;
        m_cleanedWhole = true;
        settle(text);
        return stripUsedMarkers(text);
    }
    m_cleanedWhole = false;
    // The rest begins with the line feed that ends the settled part, or inside a long line
    // between two letters after a part without backticks; no used-source line, source number or
    // code span reaches across either.
    QString result = m_shown + removeBracketNumbersInside(withoutUsedLines(text.sliced(m_source.size())));
    qsizetype end = result.size();
    while (end > 0 && result.at(end - 1).isSpace())
        --end;
    result.truncate(end);
    // What is left of a used-source line (a source number hid it, or it ended in white space)
    // needs the whole text cleaned again.
    if (end > m_shown.size() && hasUsedLine(result.sliced(m_shown.size()))) {
        result = stripUsedMarkers(text);
        m_cleanedWhole = true;
    }
    settle(text);
    return result;
}

void StreamedMarkerStripper::settle(const QString &text)
{
    // Up to the last line feed, before the line being written.
    const qsizetype lineFeed = text.lastIndexOf(u'\n');
    if (lineFeed > m_source.size() && !settleTo(text, lineFeed))
        return;
    // A long line being written is settled in steps too, else each piece would clean it whole:
    // up to a point between two letters, which no source number, used-source line or "**"
    // reaches across, once the line so far has no backtick or tilde (a code span or a fence).
    const qsizetype lineStart = lineFeed + 1;
    const qsizetype from = std::max(m_source.size(), lineStart);
    if (text.size() - from < settleStep || m_codeLine == lineStart)
        return;
    qsizetype point = text.size() - settleMargin;
    while (point > from && !(text.at(point - 1).isLetter() && text.at(point).isLetter()))
        --point;
    if (point <= from)
        return;
    const QStringView added = QStringView(text).sliced(from, point - from);
    if (added.contains(u'`') || added.contains(u'~')) {
        m_codeLine = lineStart;
        return;
    }
    settleTo(text, point);
}

bool StreamedMarkerStripper::settleTo(const QString &text, qsizetype end)
{
    const QString added = text.sliced(m_source.size(), end - m_source.size());
    if (!isInert(added) || endsInsideFence(added))
        return false;
    QString shown = removeBracketNumbersInside(added);
    if (!isInert(shown))
        return false;
    if (m_shown.isEmpty()) {
        qsizetype start = 0;
        while (start < shown.size() && shown.at(start).isSpace())
            ++start;
        if (start == shown.size())
            return false; // the answer's start is still to be trimmed
        shown.remove(0, start);
    }
    m_source = text.left(end);
    m_shown += shown;
    return true;
}

QString NoMemoryStreamGate::filter(const QString &delta)
{
    const std::lock_guard lock(m_lock);
    if (m_decided)
        return delta;
    m_head += delta;
    const QStringView rest = restOf(m_head);
    const QString marker = noMemoryMarker();
    const auto release = [this](QString text) {
        m_decided = true;
        m_head.clear();
        return text;
    };
    if (platform::graphemeCount(rest) < platform::graphemeCount(marker)) {
        if (QStringView(marker).startsWith(rest))
            return QString(); // may still become the marker
        return release(std::exchange(m_head, QString()));
    }
    if (!startsWithNoMemoryMarker(m_head))
        return release(std::exchange(m_head, QString()));
    if (!rest.contains(u'\n'))
        return QString(); // the marker line is not complete yet
    return release(stripNoMemoryMarker(m_head));
}

void NoMemoryStreamGate::forward(const QString &delta,
                                 const std::function<void(const QString &)> &onText)
{
    const QString text = filter(delta);
    if (!text.isEmpty())
        onText(text);
}

QString NoMemoryStreamGate::finish()
{
    const std::lock_guard lock(m_lock);
    if (m_decided)
        return QString();
    m_decided = true;
    const QString head = std::exchange(m_head, QString());
    return startsWithNoMemoryMarker(head) ? QString() : head;
}

} // namespace quorlin::chat
