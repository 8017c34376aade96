#include "processing/textrecognizer.h"

#include "platform/unwaitedwork.h"
#include "storage/filetypes.h"
#include "storage/imagedataurl.h"
#include "support/logcapture.h"
#include "support/testfiles.h"

#include <QBuffer>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTransform>

#include <gtest/gtest.h>

#include <thread>

namespace quorlin::processing {
namespace {

using storage::Source;
using storage::SourceType;

const QString koreanLine = QStringLiteral("회의 일정 변경");
const QString englishLine = QStringLiteral("Meeting moved to Friday");

// A small screen of black Korean and English lines on white (or on transparency), drawn with
// the Noto CJK font at the size of screen text on a high-density display.
QImage renderText(QImage::Format format = QImage::Format_RGB32, const QColor &background = Qt::white)
{
    const QString lines[] = {
        koreanLine,
        QStringLiteral("다음 주 수요일 오후 3시에 다시 모입니다."),
        englishLine,
        QStringLiteral("예산 검토는 김지훈 님이 맡기로 했습니다."),
    };
    QImage image(900, 300, format);
    image.fill(background);
    QPainter painter(&image);
    QFont font(QStringLiteral("Noto Sans CJK KR"));
    font.setPixelSize(30);
    painter.setFont(font);
    painter.setPen(Qt::black);
    int y = 60;
    for (const QString &line : lines) {
        painter.drawText(QPoint(40, y), line);
        y += 60;
    }
    painter.end();
    return image;
}

// The small screen's lines again and again down a tall page: a reading of seconds.
QImage renderPage()
{
    const QImage lines = renderText();
    QImage page(lines.width(), lines.height() * 24, QImage::Format_RGB32);
    QPainter painter(&page);
    for (int i = 0; i < 24; ++i)
        painter.drawImage(0, i * lines.height(), lines);
    painter.end();
    return page;
}

QString withoutSpaces(QString text)
{
    return text.remove(QLatin1Char(' '));
}

class TextRecognizerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    QString path(const QString &name) const { return QDir(folder.path()).filePath(name); }

    // Saves image at name; a transformation other than none is written as EXIF orientation.
    QString save(const QImage &image, const QString &name,
                 QImageIOHandler::Transformations transformation = QImageIOHandler::TransformationNone)
    {
        QImageWriter writer(path(name));
        writer.setTransformation(transformation);
        writer.setQuality(95);
        EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
        return path(name);
    }

    static void expectKoreanAndEnglish(const std::optional<QString> &text)
    {
        ASSERT_TRUE(text.has_value());
        // Page layout may drop a short heading line, so the words checked are in the sentences.
        EXPECT_TRUE(withoutSpaces(*text).contains(QStringLiteral("김지훈님이맡기로"))) << text->toStdString();
        EXPECT_TRUE(text->contains(QStringLiteral("Meeting"))) << text->toStdString();
        EXPECT_TRUE(text->contains(QStringLiteral("Friday"))) << text->toStdString();
        EXPECT_EQ(*text, text->trimmed());
        EXPECT_TRUE(text->contains(QLatin1Char('\n'))); // one line each
    }

    QTemporaryDir folder;
};

TEST_F(TextRecognizerTest, ReadsKoreanAndEnglishLines)
{
    TextRecognizer recognizer;
    expectKoreanAndEnglish(recognizer.recognize(save(renderText(), QStringLiteral("shot.png"))));
    // A transparent screenshot reads as shown, on white.
    const QString transparent =
        save(renderText(QImage::Format_ARGB32, Qt::transparent), QStringLiteral("clear.png"));
    expectKoreanAndEnglish(recognizer.recognize(transparent));
    // The same recogniser serves a JPEG too.
    expectKoreanAndEnglish(recognizer.recognize(save(renderText(), QStringLiteral("photo.jpg"))));
}

TEST_F(TextRecognizerTest, AppliesExifOrientation)
{
    // Stored sideways or upside down; the EXIF tag says how to show it upright.
    const struct {
        const char *name;
        int storedRotation;
        QImageIOHandler::Transformations tag;
    } cases[] = {
        {"rotate90", 270, QImageIOHandler::TransformationRotate90},
        {"rotate180", 180, QImageIOHandler::TransformationRotate180},
        {"rotate270", 90, QImageIOHandler::TransformationRotate270},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage stored = renderText().transformed(QTransform().rotate(c.storedRotation));
        const QString file = save(stored, QStringLiteral("%1.jpg").arg(QLatin1String(c.name)), c.tag);
        QImageReader upright(file);
        upright.setAutoTransform(true);
        ASSERT_EQ(upright.read().size(), QSize(900, 300)) << "the EXIF tag was not written";
        expectKoreanAndEnglish(recognizeText(file));
    }
}

TEST_F(TextRecognizerTest, NothingToReadGivesNone)
{
    QImage blank(800, 300, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_EQ(recognizeText(save(blank, QStringLiteral("blank.png"))), std::nullopt);

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    renderText().save(&buffer, "PNG");
    quorlin::test::writeFile(path(QStringLiteral("truncated.png")), png.left(60));
    quorlin::test::writeFile(path(QStringLiteral("text.png")), "not an image at all");
    quorlin::test::writeFile(path(QStringLiteral("empty.jpg")), QByteArray());
    quorlin::test::writeFile(path(QStringLiteral("photo.heic")), QByteArray("\0\0\0\x18" "ftypheic", 12));
    for (const QString name : {"truncated.png", "text.png", "empty.jpg", "missing.png", "photo.heic"}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(recognizeText(path(name)), std::nullopt);
    }
    // HEIC counts as an image file but is never sent to the model.
    EXPECT_TRUE(storage::isImageFile(path(QStringLiteral("photo.heic"))));
    EXPECT_EQ(storage::imageDataURL(path(QStringLiteral("photo.heic"))), std::nullopt);
}

// A stop ends a reading without its text and without logging a failure: one asked before the
// reading, and one asked from another thread while the reading is under way (or about to start)
// with the engine loaded. Before, a reading always went on to the page's end, and the processing
// queue's stop, which a quit waits for, waited for it: seconds after a screenshot was stored.
TEST_F(TextRecognizerTest, AStopEndsTheReadingWithoutItsText)
{
    const QString page = save(renderPage(), QStringLiteral("page.png"));
    const QString shot = save(renderText(), QStringLiteral("shot.png"));
    quorlin::test::LogCapture log;

    services::CancellationToken stopped;
    stopped.cancel();
    const std::optional<QString> early = recognizeText(page, stopped);
    EXPECT_FALSE(early.has_value()) << early->toStdString();

    services::CancellationToken stop;
    QSemaphore engineLoaded;
    std::optional<QString> first;
    std::optional<QString> read = QStringLiteral("(not read)");
    std::optional<QString> again;
    std::thread reader([&] {
        TextRecognizer recognizer;
        first = recognizer.recognize(shot);
        engineLoaded.release();
        read = recognizer.recognize(page, stop);
        // The reading left at the stop took the engine along: the next one has its own.
        again = recognizer.recognize(shot);
    });
    engineLoaded.acquire();
    stop.cancel();
    reader.join();
    expectKoreanAndEnglish(first);
    EXPECT_FALSE(read.has_value()) << read->toStdString();
    expectKoreanAndEnglish(again);
    // The reading left to end by itself ends without a failure of its own.
    platform::UnwaitedWork::waitForAll();
    EXPECT_EQ(log.countStartingWith(QStringLiteral("[Quorlin] OCR failed")), 0) << log.lines().join(u'\n').toStdString();
}

TEST_F(TextRecognizerTest, ImageFilesByExtension)
{
    const struct {
        const char *path;
        bool isImage;
    } cases[] = {
        {"a.png", true}, {"b.JPG", true},  {"c.jpeg", true}, {"d.HEIC", true}, {"e.heif", true},
        {"f.gif", true}, {"g.webp", true}, {"h.TIFF", true}, {"i.tif", true},  {"j.bmp", true},
        {"k.pdf", false}, {"l.docx", false}, {"png", false}, {"m.png.txt", false}, {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(storage::isImageFile(QString::fromLatin1(c.path)), c.isImage) << c.path;
}

TEST_F(TextRecognizerTest, SourceImageTextByType)
{
    QDir(folder.path()).mkpath(QStringLiteral("screenshots"));
    save(renderText(), QStringLiteral("screenshots/shot.png"));
    quorlin::test::writeFile(path(QStringLiteral("files/report.pdf")), "%PDF-1.4");

    Source screenshot;
    screenshot.type = SourceType::screenshot;
    screenshot.screenshotPath = QStringLiteral("screenshots/shot.png");
    expectKoreanAndEnglish(imageText(screenshot, folder.path()));

    Source imported;
    imported.type = SourceType::file;
    imported.filePath = QStringLiteral("screenshots/shot.png");
    expectKoreanAndEnglish(imageText(imported, folder.path()));

    imported.filePath = QStringLiteral("files/report.pdf");
    EXPECT_EQ(imageText(imported, folder.path()), std::nullopt);
    imported.filePath = std::nullopt;
    EXPECT_EQ(imageText(imported, folder.path()), std::nullopt);

    Source memo;
    memo.type = SourceType::note;
    memo.screenshotPath = QStringLiteral("screenshots/shot.png");
    memo.filePath = QStringLiteral("screenshots/shot.png");
    EXPECT_EQ(imageText(memo, folder.path()), std::nullopt);
}

} // namespace
} // namespace quorlin::processing
