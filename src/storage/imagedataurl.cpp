#include "storage/imagedataurl.h"

#include "storage/markdownfiles.h"

#include "storage/imagemimetype.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <algorithm>

namespace quorlin::storage {

namespace {

QString dataURL(const QString &mime, const QByteArray &bytes)
{
    return QStringLiteral("data:") + mime + QStringLiteral(";base64,") +
           QString::fromLatin1(bytes.toBase64());
}

// The image scaled to the bound and encoded as PNG; empty when it cannot be decoded.
QByteArray scaledPng(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    const QImage scaled = image.scaled(maxImageSideForModel, maxImageSideForModel,
                                       Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !scaled.save(&buffer, "PNG"))
        return {};
    return png;
}

} // namespace

std::optional<QString> imageDataURL(const QString &path)
{
    const std::optional<QString> mime = imageMimeType(path);
    if (!mime)
        return std::nullopt;
    // The header gives the size; the pixels are decoded only when the image must shrink.
    const QSize size = QImageReader(path).size();
    if (!size.isValid())
        return std::nullopt;
    if (std::max(size.width(), size.height()) > maxImageSideForModel) {
        const QByteArray png = scaledPng(path);
        if (!png.isEmpty())
            return dataURL(QStringLiteral("image/png"), png);
    }
    const std::optional<QByteArray> bytes = readFileBytes(path);
    if (!bytes)
        return std::nullopt;
    return dataURL(*mime, *bytes);
}

} // namespace quorlin::storage
