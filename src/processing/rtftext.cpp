#include "processing/rtftext.h"

#include "platform/codepage.h"
#include "platform/hexdigit.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>
#include <vector>

namespace quorlin::processing {

namespace {

// Real documents nest a few dozen groups deep; far more is a crafted file.
constexpr int kMaxGroupDepth = 1024;
constexpr int kDefaultCodePage = 1252;

enum class Destination { text, fontTable, skipped };

// What a group inherits from its parent and may change for itself.
struct GroupState {
    Destination destination = Destination::text;
    int unicodeFallback = 1; // \ucN: characters that stand in for each \uN
    int font = -1;           // \fN in effect; -1 = the document's default font (\deffN)
    // Word marks runs of double-byte text with \dbch and names their font with \afN, which
    // may differ from the \fN of the run's single-byte text.
    bool doubleByte = false;
    int associatedFont = -1;
};

// Destinations whose text is not part of the document body.
const QSet<QByteArray> &skippedDestinations()
{
    static const QSet<QByteArray> words = {
        "colortbl", "stylesheet", "listtable", "listoverridetable", "revtbl", "rsidtbl",
        "filetbl", "info", "pict", "nonshppict", "objdata", "objclass", "objname", "themedata",
        "colorschememapping", "datastore", "latentstyles", "generator", "xmlnstbl", "mmathPr",
        "header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr", "footerf",
        "footnote", "fldinst", "private", "bkmkstart", "bkmkend", "pgdsctbl", "userprops",
    };
    return words;
}

// Control words that stand for one character of text.
const QHash<QByteArray, QString> &characterWords()
{
    static const QHash<QByteArray, QString> words = {
        {"par", QStringLiteral("\n")},       {"line", QStringLiteral("\n")},
        {"sect", QStringLiteral("\n")},      {"page", QStringLiteral("\n")},
        {"row", QStringLiteral("\n")},       {"tab", QStringLiteral("\t")},
        {"cell", QStringLiteral("\t")},      {"emdash", QString(QChar(0x2014))},
        {"endash", QString(QChar(0x2013))},  {"emspace", QString(QChar(0x2003))},
        {"enspace", QString(QChar(0x2002))}, {"qmspace", QString(QChar(0x2005))},
        {"bullet", QString(QChar(0x2022))},  {"lquote", QString(QChar(0x2018))},
        {"rquote", QString(QChar(0x2019))},  {"ldblquote", QString(QChar(0x201C))},
        {"rdblquote", QString(QChar(0x201D))}, {"zwj", QString(QChar(0x200D))},
        {"zwnj", QString(QChar(0x200C))},
    };
    return words;
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

class RtfReader {
public:
    explicit RtfReader(const QByteArray &rtf) : m_data(rtf) {}

    std::optional<QString> read();

private:
    GroupState &state() { return m_groups.back(); }
    bool inText() const { return m_groups.back().destination == Destination::text; }
    int codePage() const
    {
        const GroupState &group = m_groups.back();
        if (group.doubleByte && group.associatedFont >= 0) {
            if (const int page = m_fontCodePages.value(group.associatedFont, 0))
                return page;
        }
        const int font = group.font >= 0 ? group.font : m_defaultFont;
        const int page = m_fontCodePages.value(font, 0);
        return page != 0 ? page : m_documentCodePage;
    }

    // Text bytes wait here until something else is written, so that the two bytes of one
    // double-byte character, written as two \'hh, decode together.
    void appendByte(char byte);
    void appendText(const QString &text);
    void flushBytes();
    // Takes one character of the fallback of the last \uN when one is owed; true when it did.
    bool consumeFallback();

    void controlWord(const QByteArray &word, std::optional<qint64> parameter);
    void controlSymbol(char symbol);

    const QByteArray &m_data;
    qsizetype m_pos = 0;
    std::vector<GroupState> m_groups;
    int m_documentCodePage = kDefaultCodePage;
    int m_fallbackOwed = 0;
    int m_defaultFont = -1;
    int m_definingFont = -1;           // inside the font table: the \fN being defined
    QHash<int, int> m_fontCodePages;
    QString m_text;
    QByteArray m_pendingBytes;
    int m_pendingCodePage = kDefaultCodePage;
};

void RtfReader::appendByte(char byte)
{
    if (!m_pendingBytes.isEmpty() && m_pendingCodePage != codePage())
        flushBytes();
    m_pendingCodePage = codePage();
    m_pendingBytes.append(byte);
}

void RtfReader::appendText(const QString &text)
{
    flushBytes();
    m_text += text;
}

void RtfReader::flushBytes()
{
    if (m_pendingBytes.isEmpty())
        return;
    m_text += platform::decodeCodePage(m_pendingBytes, m_pendingCodePage);
    m_pendingBytes.clear();
}

bool RtfReader::consumeFallback()
{
    if (m_fallbackOwed == 0)
        return false;
    --m_fallbackOwed;
    return true;
}

std::optional<QString> RtfReader::read()
{
    while (m_pos < m_data.size() && (m_data[m_pos] == ' ' || m_data[m_pos] == '\t'
                                     || m_data[m_pos] == '\r' || m_data[m_pos] == '\n'))
        ++m_pos;
    if (!m_data.mid(m_pos, 5).startsWith("{\\rtf"))
        return std::nullopt;

    // The outermost state stands for the text outside every group; "{\rtf" opens the first.
    m_groups.push_back(GroupState{});
    while (m_pos < m_data.size()) {
        const char c = m_data[m_pos];
        if (c == '{') {
            ++m_pos;
            if (int(m_groups.size()) > kMaxGroupDepth)
                return std::nullopt;
            flushBytes();
            m_groups.push_back(m_groups.back());
            m_fallbackOwed = 0;
            if (m_pos + 1 < m_data.size() && m_data[m_pos] == '\\' && m_data[m_pos + 1] == '*') {
                m_pos += 2;
                state().destination = Destination::skipped;
            }
        } else if (c == '}') {
            ++m_pos;
            flushBytes();
            m_fallbackOwed = 0;
            // A font entry ends with its group (or its ";"); a skipped group inside the
            // entry, such as its \panose, does not end it.
            if (state().destination == Destination::fontTable)
                m_definingFont = -1;
            if (m_groups.size() > 1)
                m_groups.pop_back();
        } else if (c == '\\') {
            ++m_pos;
            if (m_pos >= m_data.size())
                break;
            const char next = m_data[m_pos];
            if (!isLetter(next)) {
                ++m_pos;
                controlSymbol(next);
                continue;
            }
            const qsizetype wordStart = m_pos;
            while (m_pos < m_data.size() && isLetter(m_data[m_pos]))
                ++m_pos;
            const QByteArray word = m_data.mid(wordStart, m_pos - wordStart);
            std::optional<qint64> parameter;
            const qsizetype numberStart = m_pos;
            bool negative = false;
            if (m_pos < m_data.size() && m_data[m_pos] == '-'
                && m_pos + 1 < m_data.size() && isDigit(m_data[m_pos + 1])) {
                negative = true;
                ++m_pos;
            }
            if (m_pos < m_data.size() && isDigit(m_data[m_pos])) {
                qint64 value = 0;
                while (m_pos < m_data.size() && isDigit(m_data[m_pos])) {
                    // Saturate instead of overflowing on a crafted run of digits.
                    if (value < std::numeric_limits<qint32>::max())
                        value = value * 10 + (m_data[m_pos] - '0');
                    ++m_pos;
                }
                parameter = negative ? -value : value;
            } else {
                m_pos = numberStart;
            }
            // One space after a control word is its delimiter, not text.
            if (m_pos < m_data.size() && m_data[m_pos] == ' ')
                ++m_pos;
            controlWord(word, parameter);
        } else {
            ++m_pos;
            // Line breaks in the file are only there to keep lines short.
            if (c == '\r' || c == '\n')
                continue;
            if (consumeFallback())
                continue;
            if (state().destination == Destination::fontTable) {
                if (c == ';')
                    m_definingFont = -1;
                continue;
            }
            if (!inText() || (uchar(c) < 0x20 && c != '\t'))
                continue;
            appendByte(c);
        }
    }
    flushBytes();
    return m_text;
}

void RtfReader::controlSymbol(char symbol)
{
    if (symbol == '\'') {
        // \'hh: one byte of text in the current code page.
        if (m_pos + 1 < m_data.size()) {
            const int high = platform::hexDigitValue(m_data[m_pos]);
            const int low = platform::hexDigitValue(m_data[m_pos + 1]);
            if (high >= 0 && low >= 0) {
                m_pos += 2;
                if (consumeFallback() || !inText())
                    return;
                appendByte(char(high * 16 + low));
                return;
            }
        }
        return;
    }
    if (consumeFallback())
        return;
    if (!inText())
        return;
    switch (symbol) {
    case '\\':
    case '{':
    case '}':
        appendByte(symbol);
        break;
    case '~':
        appendText(QString(QChar(0x00A0)));
        break;
    case '_':
        appendText(QString(QChar(0x2011)));
        break;
    case '\r':
    case '\n':
        appendText(QStringLiteral("\n"));
        break;
    default:
        // \- (optional hyphen), \: and \| add nothing; \* outside a group's start neither.
        break;
    }
}

void RtfReader::controlWord(const QByteArray &word, std::optional<qint64> parameter)
{
    GroupState &current = state();
    if (word == "bin") {
        // \binN: N bytes of raw data follow; they are neither text nor markup.
        const qint64 length = std::max<qint64>(parameter.value_or(0), 0);
        m_pos += std::min<qint64>(length, m_data.size() - m_pos);
        consumeFallback();
        return;
    }
    if (word == "u" && parameter) {
        // \uN is a signed 16-bit UTF-16 code unit; the next \ucN characters are its fallback.
        qint64 unit = *parameter;
        if (unit < 0)
            unit += 65536;
        if (unit < 0 || unit > 0xFFFF)
            unit = 0xFFFD;
        if (inText())
            appendText(QString(QChar(char16_t(unit))));
        m_fallbackOwed = current.unicodeFallback;
        return;
    }
    if (consumeFallback())
        return;
    if (word == "uc") {
        current.unicodeFallback = int(std::clamp<qint64>(parameter.value_or(1), 0, 16));
        return;
    }
    if (word == "ansicpg" && parameter) {
        flushBytes();
        m_documentCodePage = int(*parameter);
        return;
    }
    if (word == "mac" || word == "pc" || word == "pca") {
        flushBytes();
        m_documentCodePage = word == "mac" ? 10000 : word == "pc" ? 437 : 850;
        return;
    }
    if (word == "fonttbl") {
        current.destination = Destination::fontTable;
        return;
    }
    if (current.destination == Destination::fontTable) {
        if (word == "f" && parameter) {
            m_definingFont = int(std::clamp<qint64>(*parameter, 0, std::numeric_limits<int>::max()));
        } else if (m_definingFont >= 0 && word == "fcharset" && parameter) {
            const int page = platform::codePageOfCharset(int(*parameter));
            if (page != 0)
                m_fontCodePages.insert(m_definingFont, page);
        } else if (m_definingFont >= 0 && word == "cpg" && parameter && *parameter > 0) {
            m_fontCodePages.insert(m_definingFont, int(*parameter));
        }
        return;
    }
    if (word == "f" && parameter) {
        current.font = int(std::clamp<qint64>(*parameter, 0, std::numeric_limits<int>::max()));
        return;
    }
    if (word == "af" && parameter) {
        current.associatedFont =
            int(std::clamp<qint64>(*parameter, 0, std::numeric_limits<int>::max()));
        return;
    }
    if (word == "dbch" || word == "loch" || word == "hich") {
        current.doubleByte = word == "dbch";
        return;
    }
    if (word == "deff" && parameter) {
        m_defaultFont = int(std::clamp<qint64>(*parameter, 0, std::numeric_limits<int>::max()));
        return;
    }
    if (skippedDestinations().contains(word)) {
        current.destination = Destination::skipped;
        return;
    }
    if (!inText())
        return;
    const auto character = characterWords().constFind(word);
    if (character != characterWords().cend())
        appendText(*character);
}

} // namespace

std::optional<QString> rtfText(const QByteArray &rtf)
{
    return RtfReader(rtf).read();
}

} // namespace quorlin::processing
