#include "platform/inisettingsformat.h"

#include "platform/hexdigit.h"
#include "platform/log.h"

#include <QDataStream>
#include <QDateTime>
#include <QFileDevice>
#include <QIODevice>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>

#include <utility>

namespace quorlin::platform {

namespace {

// The text forms of typed values, as IniFormat writes them: "@Invalid()", "@ByteArray(bytes)",
// "@String(text with a NUL)", "@Rect(x y w h)", "@Size(w h)", "@Point(x y)", a date and time as
// "@DateTime(stream)", anything else as "@Variant(stream)"; a text starting with "@" doubles it.
const QString invalidForm = QStringLiteral("@Invalid()");
const QString byteArrayOpen = QStringLiteral("@ByteArray(");
const QString stringOpen = QStringLiteral("@String(");
const QString variantOpen = QStringLiteral("@Variant(");
const QString dateTimeOpen = QStringLiteral("@DateTime(");
const QString rectOpen = QStringLiteral("@Rect(");
const QString sizeOpen = QStringLiteral("@Size(");
const QString pointOpen = QStringLiteral("@Point(");

// Streamed values keep the stream versions IniFormat uses: the oldest one in general, a newer one
// for dates with times (whose old form loses the time zone).
constexpr QDataStream::Version variantStreamVersion = QDataStream::Qt_4_0;
constexpr QDataStream::Version dateTimeStreamVersion = QDataStream::Qt_5_6;

// The section of keys without one.
const QString generalSection = QStringLiteral("General");

bool isPlainKeyCharacter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-'
           || c == u'.' || c == u'_';
}

int hexValue(char16_t c)
{
    return c < 0x80 ? hexDigitValue(char(c)) : -1;
}

bool isHexDigit(char16_t c)
{
    return hexValue(c) >= 0;
}

// ---- Writing ----------------------------------------------------------------------------------

// A key or section name: letters, digits, "-", "." and "_" as they are, "/" as "\", every other
// UTF-16 unit as "%XX" (below 256) or "%UXXXX".
void appendKey(QByteArray &out, const QString &key)
{
    for (const QChar ch : key) {
        const char16_t c = ch.unicode();
        if (c == u'/')
            out += '\\';
        else if (isPlainKeyCharacter(c))
            out += char(c);
        else if (c < 0x100)
            out += '%' + QByteArray::number(c, 16).toUpper().rightJustified(2, '0');
        else
            out += "%U" + QByteArray::number(c, 16).toUpper().rightJustified(4, '0');
    }
}

QString latin1(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}

QByteArray streamed(const QVariant &value, QDataStream::Version version)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(version);
    stream << value;
    return bytes;
}

// One value's text before escaping.
QString valueForm(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return invalidForm;
    case QMetaType::QString: {
        const QString text = value.toString();
        if (text.contains(QChar::Null))
            return stringOpen + text + u')';
        if (text.startsWith(u'@'))
            return u'@' + text;
        return text;
    }
    case QMetaType::QByteArray:
        return byteArrayOpen + latin1(value.toByteArray()) + u')';
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toString();
    case QMetaType::QRect: {
        const QRect rect = value.toRect();
        return rectOpen
               + QStringLiteral("%1 %2 %3 %4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height())
               + u')';
    }
    case QMetaType::QSize: {
        const QSize size = value.toSize();
        return sizeOpen + QStringLiteral("%1 %2").arg(size.width()).arg(size.height()) + u')';
    }
    case QMetaType::QPoint: {
        const QPoint point = value.toPoint();
        return pointOpen + QStringLiteral("%1 %2").arg(point.x()).arg(point.y()) + u')';
    }
    case QMetaType::QDateTime:
        return dateTimeOpen + latin1(streamed(value, dateTimeStreamVersion)) + u')';
    default:
        return variantOpen + latin1(streamed(value, variantStreamVersion)) + u')';
    }
}

// A value's text escaped: quoted when it holds "," ";" "=" or starts or ends with a space; "\"
// and '"' escaped, control characters as "\n"-like or "\xN" escapes (a hex digit right after a
// numeric escape escaped too, so it cannot be read as part of it); the streamed forms' bytes from
// 0x7F up as "\xNN", every other character as UTF-8.
void appendEscaped(QByteArray &out, const QString &text)
{
    const bool streamedBytes =
        text.startsWith(byteArrayOpen) || text.startsWith(variantOpen) || text.startsWith(dateTimeOpen);
    const bool quoted = text.contains(u',') || text.contains(u';') || text.contains(u'=')
                        || text.startsWith(u' ') || text.endsWith(u' ');
    if (quoted)
        out += '"';
    QString plain; // a run written as UTF-8 at once, so surrogate pairs stay whole
    const auto flush = [&] {
        out += plain.toUtf8();
        plain.clear();
    };
    bool afterNumericEscape = false;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        const auto numeric = [&] {
            flush();
            out += "\\x" + QByteArray::number(c, 16);
            afterNumericEscape = true;
        };
        if (afterNumericEscape && isHexDigit(c)) {
            numeric();
            continue;
        }
        afterNumericEscape = false;
        const char *letter = nullptr;
        switch (c) {
        case u'\a': letter = "\\a"; break;
        case u'\b': letter = "\\b"; break;
        case u'\f': letter = "\\f"; break;
        case u'\n': letter = "\\n"; break;
        case u'\r': letter = "\\r"; break;
        case u'\t': letter = "\\t"; break;
        case u'\v': letter = "\\v"; break;
        case u'"': letter = "\\\""; break;
        case u'\\': letter = "\\\\"; break;
        default: break;
        }
        if (letter) {
            flush();
            out += letter;
        } else if (c == 0) {
            flush();
            out += "\\0";
            afterNumericEscape = true;
        } else if (c <= 0x1F || (c >= 0x7F && streamedBytes)) {
            numeric();
        } else {
            plain += ch;
        }
    }
    flush();
    if (quoted)
        out += '"';
}

// A value: a list as its items' texts joined by ", " (none: "@Invalid()"), else its one text.
void appendValue(QByteArray &out, const QVariant &value)
{
    const int type = value.typeId();
    if (type != QMetaType::QStringList && type != QMetaType::QVariantList) {
        appendEscaped(out, valueForm(value));
        return;
    }
    const QVariantList items = value.toList();
    if (items.isEmpty()) {
        appendEscaped(out, invalidForm);
        return;
    }
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += ", ";
        appendEscaped(out, valueForm(items.at(i)));
    }
}

// ---- Reading ----------------------------------------------------------------------------------

// A key or section name as written: "%XX" and "%UXXXX" decoded, "\" as "/".
QString unescapedKey(QStringView text)
{
    QString key;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\\') {
            key += u'/';
            continue;
        }
        if (c == u'%') {
            if (i + 5 < text.size() && text[i + 1] == u'U' && isHexDigit(text[i + 2].unicode())
                && isHexDigit(text[i + 3].unicode()) && isHexDigit(text[i + 4].unicode())
                && isHexDigit(text[i + 5].unicode())) {
                int code = 0;
                for (int d = 2; d <= 5; ++d)
                    code = code * 16 + hexValue(text[i + d].unicode());
                key += QChar(char16_t(code));
                i += 5;
                continue;
            }
            if (i + 2 < text.size() && isHexDigit(text[i + 1].unicode()) && isHexDigit(text[i + 2].unicode())) {
                key += QChar(char16_t(hexValue(text[i + 1].unicode()) * 16 + hexValue(text[i + 2].unicode())));
                i += 2;
                continue;
            }
        }
        key += text[i];
    }
    return key;
}

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

// The texts of one value, from at (just after "=") to the end of its line, which at is left at:
// items split at unquoted commas, blanks around them dropped, quotes removed, escapes decoded, a
// backslash at a line's end joining the next line, an unquoted ";" ending the value.
QStringList valueTexts(const QString &text, qsizetype &at)
{
    QStringList items;
    QString current;
    qsizetype kept = 0; // current's length without unquoted blanks at its end
    bool inQuotes = false;
    bool itemStarted = false;
    bool afterQuotes = false; // blanks right after a closing quote are dropped
    const qsizetype size = text.size();
    const auto endItem = [&] {
        current.truncate(kept);
        items.append(current);
        current.clear();
        kept = 0;
        itemStarted = false;
    };
    while (at < size) {
        const char16_t c = text[at].unicode();
        if ((c == u'\n' || c == u'\r') && !inQuotes)
            break;
        if (!inQuotes && (!itemStarted || afterQuotes) && isBlank(c)) {
            ++at;
            continue;
        }
        itemStarted = true;
        afterQuotes = false;
        if (c == u'"') {
            inQuotes = !inQuotes;
            afterQuotes = !inQuotes;
            kept = current.size();
            ++at;
            continue;
        }
        if (!inQuotes && c == u',') {
            endItem();
            ++at;
            continue;
        }
        if (!inQuotes && c == u';') {
            while (at < size && text[at] != u'\n' && text[at] != u'\r')
                ++at;
            break;
        }
        if (c != u'\\') {
            current += text[at];
            if (inQuotes || !isBlank(c))
                kept = current.size();
            ++at;
            continue;
        }
        // An escape.
        ++at;
        if (at >= size)
            break;
        const char16_t e = text[at].unicode();
        ++at;
        switch (e) {
        case u'a': current += u'\a'; break;
        case u'b': current += u'\b'; break;
        case u'f': current += u'\f'; break;
        case u'n': current += u'\n'; break;
        case u'r':
            current += u'\r';
            break;
        case u't': current += u'\t'; break;
        case u'v': current += u'\v'; break;
        case u'x': {
            int code = 0;
            int digits = 0;
            while (at < size && digits < 4 && isHexDigit(text[at].unicode())) {
                code = code * 16 + hexValue(text[at].unicode());
                ++at;
                ++digits;
            }
            current += QChar(char16_t(code));
            break;
        }
        case u'\n':
            break; // the value goes on on the next line
        case u'\r':
            if (at < size && text[at] == u'\n')
                ++at;
            break;
        default:
            if (e >= u'0' && e <= u'7') {
                int code = e - u'0';
                for (int digits = 1; digits < 3 && at < size && text[at] >= u'0' && text[at] <= u'7'; ++digits) {
                    code = code * 8 + (text[at].unicode() - u'0');
                    ++at;
                }
                current += QChar(char16_t(code));
            } else if (e == u'\\' || e == u'"' || e == u'\'' || e == u'?') {
                current += QChar(e);
            } // any other escape stands for nothing
            break;
        }
        kept = current.size();
    }
    endItem();
    return items;
}

QByteArray latin1Bytes(QStringView text)
{
    return text.toLatin1();
}

QVariant streamedValue(QStringView content, QDataStream::Version version)
{
    QByteArray bytes = latin1Bytes(content);
    QDataStream stream(&bytes, QIODevice::ReadOnly);
    stream.setVersion(version);
    QVariant value;
    stream >> value;
    return value;
}

// One text's value: the "@" forms as their types, every other text as it is.
QVariant valueOf(const QString &text)
{
    if (!text.startsWith(u'@'))
        return text;
    if (text.startsWith(QStringLiteral("@@")))
        return text.mid(1);
    if (!text.endsWith(u')'))
        return text;
    const auto inside = [&text](const QString &open) {
        return QStringView(text).mid(open.size(), text.size() - open.size() - 1);
    };
    if (text == invalidForm)
        return QVariant();
    if (text.startsWith(byteArrayOpen))
        return latin1Bytes(inside(byteArrayOpen));
    if (text.startsWith(stringOpen))
        return inside(stringOpen).toString();
    if (text.startsWith(variantOpen))
        return streamedValue(inside(variantOpen), variantStreamVersion);
    if (text.startsWith(dateTimeOpen))
        return streamedValue(inside(dateTimeOpen), dateTimeStreamVersion);
    const auto numbers = [](QStringView numbersText) {
        QList<int> parsed;
        for (const QStringView part : numbersText.split(u' ', Qt::SkipEmptyParts))
            parsed.append(part.toInt());
        return parsed;
    };
    if (text.startsWith(rectOpen)) {
        const QList<int> n = numbers(inside(rectOpen));
        if (n.size() == 4)
            return QRect(n[0], n[1], n[2], n[3]);
    } else if (text.startsWith(sizeOpen)) {
        const QList<int> n = numbers(inside(sizeOpen));
        if (n.size() == 2)
            return QSize(n[0], n[1]);
    } else if (text.startsWith(pointOpen)) {
        const QList<int> n = numbers(inside(pointOpen));
        if (n.size() == 2)
            return QPoint(n[0], n[1]);
    }
    return text;
}

// The value of a line's texts: one text as its value; several as a string list, or as a list of
// values when any of them is a typed form.
QVariant valueOf(const QStringList &texts)
{
    if (texts.size() == 1)
        return valueOf(texts.first());
    QVariantList values;
    bool allTexts = true;
    for (const QString &text : texts) {
        values.append(valueOf(text));
        allTexts = allTexts && values.last().typeId() == QMetaType::QString;
    }
    if (!allTexts)
        return values;
    QStringList strings;
    for (const QVariant &value : std::as_const(values))
        strings.append(value.toString());
    return strings;
}

} // namespace

QSettings::Format IniSettingsFormat::format()
{
    static const QSettings::Format registered =
        QSettings::registerFormat(QStringLiteral("ini"), &IniSettingsFormat::read, &IniSettingsFormat::write);
    return registered;
}

QByteArray IniSettingsFormat::text(const QSettings::SettingsMap &map)
{
    // Sections in name order, the keys without one ("General") first; keys in order inside each.
    QMap<QString, QList<std::pair<QString, QVariant>>> sections;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        const qsizetype slash = it.key().indexOf(u'/');
        if (slash < 0)
            sections[QString()].append({it.key(), it.value()});
        else
            sections[it.key().left(slash)].append({it.key().mid(slash + 1), it.value()});
    }
    QByteArray out;
    for (auto section = sections.constBegin(); section != sections.constEnd(); ++section) {
        if (section != sections.constBegin())
            out += '\n';
        out += '[';
        if (section.key().isEmpty())
            out += generalSection.toLatin1();
        else if (section.key() == generalSection)
            out += '%' + generalSection.toLatin1(); // a real section of that name
        else
            appendKey(out, section.key());
        out += "]\n";
        for (const auto &[key, value] : section.value()) {
            appendKey(out, key);
            out += '=';
            appendValue(out, value);
            out += '\n';
        }
    }
    return out;
}

QSettings::SettingsMap IniSettingsFormat::parse(const QByteArray &bytes)
{
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QSettings::SettingsMap map;
    QString section;
    const qsizetype size = text.size();
    qsizetype at = 0;
    while (at < size) {
        const char16_t c = text[at].unicode();
        if (c == u'\n' || c == u'\r' || isBlank(c)) {
            ++at;
            continue;
        }
        qsizetype lineEnd = at;
        while (lineEnd < size && text[lineEnd] != u'\n' && text[lineEnd] != u'\r')
            ++lineEnd;
        if (c == u';' || c == u'#') {
            at = lineEnd;
            continue;
        }
        if (c == u'[') {
            const qsizetype close = text.indexOf(u']', at);
            if (close >= 0 && close < lineEnd) {
                section = unescapedKey(QStringView(text).mid(at + 1, close - at - 1).trimmed());
                if (section.compare(generalSection, Qt::CaseInsensitive) == 0)
                    section.clear();
                else if (section.compare(u'%' + generalSection, Qt::CaseInsensitive) == 0)
                    section = generalSection;
            }
            at = lineEnd;
            continue;
        }
        const qsizetype equals = text.indexOf(u'=', at);
        if (equals < 0 || equals > lineEnd) {
            at = lineEnd; // no value: nothing to read
            continue;
        }
        const QString key = unescapedKey(QStringView(text).mid(at, equals - at).trimmed());
        at = equals + 1;
        const QStringList texts = valueTexts(text, at);
        if (key.isEmpty())
            continue;
        map.insert(section.isEmpty() ? key : section + u'/' + key, valueOf(texts));
    }
    return map;
}

bool IniSettingsFormat::read(QIODevice &device, QSettings::SettingsMap &map)
{
    const QByteArray bytes = device.readAll();
    if (auto *file = qobject_cast<QFileDevice *>(&device); file && file->error() != QFileDevice::NoError) {
        logWarning(QStringLiteral("Settings file unreadable: ") + file->errorString());
        return false;
    }
    const QSettings::SettingsMap parsed = parse(bytes);
    for (auto it = parsed.constBegin(); it != parsed.constEnd(); ++it)
        map.insert(it.key(), it.value());
    return true;
}

bool IniSettingsFormat::write(QIODevice &device, const QSettings::SettingsMap &map)
{
    const QByteArray bytes = text(map);
    bool written = device.write(bytes) == bytes.size();
    // The buffered last bytes reach the file here, where running out of room is seen; a failure
    // keeps QSettings from putting the file in place of the old one.
    if (auto *file = qobject_cast<QFileDevice *>(&device)) {
        written = file->flush() && written && file->error() == QFileDevice::NoError;
        if (!written)
            logWarning(QStringLiteral("Settings not written, the old file is kept: ") + file->errorString());
    }
    return written;
}

} // namespace quorlin::platform
