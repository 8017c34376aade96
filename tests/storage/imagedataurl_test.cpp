/*
 * Writes small and large image files into a temporary folder, passes their paths to imageDataURL()
 * and takes the returned URL apart again to inspect type and content. Images with a side above
 * 1536 pixels come back scaled down as PNG and turned upright; the others keep their bytes. Files
 * of other types, and those that cannot be read as images, give no URL.
 */
#include "storage/imagedataurl.h"

#include "support/testfiles.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quorlin::storage {
namespace {

class ImageDataURLTest : public ::testing::Test {
protected:
    QString path(const QString &name) const { return QDir(m_dir.path()).filePath(name); }

    // A file holding an image of that size, filled so the encoder has real pixels.
    QString writeImage(const QString &name, int width, int height, const char *format)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(0x33, 0x99, 0xCC));
        const QString file = path(name);
        EXPECT_TRUE(image.save(file, format)) << name.toStdString();
        return file;
    }

    // The MIME type and decoded bytes of a data URL.
    static std::pair<QString, QByteArray> parts(const QString &url)
    {
        const qsizetype comma = url.indexOf(u',');
        const QString head = url.left(comma);
        EXPECT_TRUE(head.startsWith(QStringLiteral("data:")) &&
                    head.endsWith(QStringLiteral(";base64")));
        // Cuts the 5 characters of "data:" and the 7 of ";base64": a head of 21 characters leaves
        // the 9 of "image/png".
        return {head.mid(5, head.size() - 5 - 7),
                QByteArray::fromBase64(url.mid(comma + 1).toLatin1())};
    }

    // The test framework builds a new fixture object for each test, so files of one test are not
    // seen by another; the folder is removed with the object.
    QTemporaryDir m_dir;
};

TEST_F(ImageDataURLTest, LargeImagesShrinkToPngAndOthersKeepTheirBytes)
{
    // The longer side becomes 1536 and the other keeps the ratio: 3000 x 2000 scales by 0.512 to
    // 1536 x 1024, and 1000 x 3072 by one half to 500 x 1536. A side of exactly 1536 is not
    // shrunk.
    const struct {
        const char *name;
        int width, height;
        const char *format;
        QString mime;
        QSize sent; // empty: the file's own bytes
    } cases[] = {
        {"large.jpg", 3000, 2000, "JPG", QStringLiteral("image/png"), QSize(1536, 1024)},
        {"tall.png", 1000, 3072, "PNG", QStringLiteral("image/png"), QSize(500, 1536)},
        {"fits.jpg", 1536, 1000, "JPG", QStringLiteral("image/jpeg"), QSize()},
        {"EXACT.JPG", 1536, 1536, "JPG", QStringLiteral("image/jpeg"), QSize()},
        {"small.png", 40, 30, "PNG", QStringLiteral("image/png"), QSize()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = writeImage(QString::fromLatin1(c.name), c.width, c.height, c.format);
        const auto url = imageDataURL(file);
        ASSERT_TRUE(url.has_value());
        EXPECT_FALSE(url->contains(u'\n'));
        const auto [mime, bytes] = parts(*url);
        EXPECT_EQ(mime, c.mime);
        if (c.sent.isEmpty()) {
            // Equal bytes show that the file was passed on as it is, not decoded and encoded
            // again.
            EXPECT_EQ(bytes, test::readFile(file));
        } else {
            const QImage sent = QImage::fromData(bytes, "PNG");
            EXPECT_EQ(sent.size(), c.sent);
        }
    }
}

TEST_F(ImageDataURLTest, ShrunkImagesAreSentUpright)
{
    // A photo stored 3000 x 2000 whose EXIF orientation turns it upright by a quarter turn.
    for (const auto tag : {QImageIOHandler::TransformationRotate90,
                           QImageIOHandler::TransformationRotate270}) {
        SCOPED_TRACE(int(tag));
        QImage stored(3000, 2000, QImage::Format_RGB32);
        stored.fill(Qt::white);
        for (int y = 0; y < 60; ++y) // a dark block at the stored top-left corner
            for (int x = 0; x < 60; ++x)
                stored.setPixelColor(x, y, Qt::black);
        QImageWriter writer(path(QStringLiteral("portrait.jpg")));
        // Only records the turn in the file; the pixels are still written as 3000 x 2000.
        writer.setTransformation(tag);
        ASSERT_TRUE(writer.write(stored));

        const auto url = imageDataURL(path(QStringLiteral("portrait.jpg")));
        ASSERT_TRUE(url.has_value());
        const auto [mime, bytes] = parts(*url);
        EXPECT_EQ(mime, QStringLiteral("image/png"));
        const QImage sent = QImage::fromData(bytes, "PNG");
        // Upright the photo is 2000 x 3000, and 0.512 of that is 1024 x 1536. Ignoring the
        // orientation would give 1536 x 1024.
        EXPECT_EQ(sent.size(), QSize(1024, 1536));
        // A quarter turn to the right moves the corner to the top right, to the left to the
        // bottom left.
        const QPoint corner = tag == QImageIOHandler::TransformationRotate90 ? QPoint(1020, 3)
                                                                            : QPoint(3, 1532);
        // The 60-pixel block shrinks to about 30 pixels, so a point 3 pixels from the edges lies
        // well inside it. The limit leaves room for JPEG loss.
        EXPECT_LT(qGray(sent.pixel(corner)), 100);
        // The two corners that stay white in either turn add up to about 510; if one were dark,
        // the sum would be near 255.
        EXPECT_GT(qGray(sent.pixel(QPoint(3, 3))) + qGray(sent.pixel(QPoint(1020, 1532))), 400);
    }
}

TEST_F(ImageDataURLTest, NoURLForOtherTypesMissingOrUnreadableImages)
{
    // A valid image, so only its type can be the reason for refusing it. The broken and empty
    // files have accepted extensions and fail on their content, and the last two names are never
    // created.
    writeImage(QStringLiteral("photo.bmp"), 10, 10, "BMP");
    test::writeFile(path(QStringLiteral("photo.heic")), "not read");
    test::writeFile(path(QStringLiteral("broken.png")), "this is no PNG");
    test::writeFile(path(QStringLiteral("empty.jpg")), "");
    for (const char *name : {"photo.bmp", "photo.heic", "broken.png", "empty.jpg", "missing.png",
                             "noextension"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(imageDataURL(path(QString::fromLatin1(name))), std::nullopt);
    }
}

} // namespace
} // namespace quorlin::storage
