/*
 * Decodes in one stateless pass, so a sequence cut off at the end of the bytes counts as an error
 * too.
 */
#include "platform/utf8.h"

#include <QStringDecoder>

namespace quorlin::platform {

std::optional<QString> decodeUtf8Strict(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion to QString is what runs the decoder, so hasError() has its answer only after
    // this line.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace quorlin::platform
