#include "platform/codepage.h"

#include <unicode/ucnv.h>

#include <limits>
#include <memory>

namespace quorlin::platform {

namespace {

struct ConverterCloser {
    void operator()(UConverter *converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter openConverter(const char *name)
{
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open(name, &status));
    if (U_FAILURE(status))
        return nullptr;
    return converter;
}

// ICU's "cp949" is IBM's EUC-KR table; Windows' code page 949 is "windows-949", so the
// Windows names are tried first.
Converter converterFor(int codePage)
{
    if (codePage == 65001)
        return openConverter("UTF-8");
    if (codePage == 10000)
        return openConverter("macintosh");
    const QByteArray windowsName = "windows-" + QByteArray::number(codePage);
    if (Converter converter = openConverter(windowsName.constData()))
        return converter;
    const QByteArray ibmName = "ibm-" + QByteArray::number(codePage);
    if (Converter converter = openConverter(ibmName.constData()))
        return converter;
    return openConverter("windows-1252");
}

} // namespace

QString decodeCodePage(const QByteArray &bytes, int codePage)
{
    if (bytes.isEmpty())
        return QString();
    if (bytes.size() > std::numeric_limits<int32_t>::max() / 2)
        return QString(bytes.size(), QChar::ReplacementCharacter);
    Converter converter = converterFor(codePage);
    if (!converter)
        return QString::fromLatin1(bytes);
    // No code page turns one byte into more than two UTF-16 units.
    QString text(bytes.size() * 2, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        ucnv_toUChars(converter.get(), reinterpret_cast<UChar *>(text.data()), int32_t(text.size()),
                      bytes.constData(), int32_t(bytes.size()), &status);
    if (U_FAILURE(status))
        return QString(bytes.size(), QChar::ReplacementCharacter);
    text.truncate(length);
    return text;
}

int codePageOfCharset(int charset)
{
    switch (charset) {
    case 77: return 10000;  // Mac Roman
    case 128: return 932;   // Shift-JIS
    case 129: return 949;   // Hangul
    case 130: return 1361;  // Johab
    case 134: return 936;   // GB2312
    case 136: return 950;   // Big5
    case 161: return 1253;  // Greek
    case 162: return 1254;  // Turkish
    case 163: return 1258;  // Vietnamese
    case 177: return 1255;  // Hebrew
    case 178: return 1256;  // Arabic
    case 186: return 1257;  // Baltic
    case 204: return 1251;  // Cyrillic
    case 222: return 874;   // Thai
    case 238: return 1250;  // Central European
    case 255: return 437;   // OEM
    default: return 0;
    }
}

} // namespace quorlin::platform
