#include "processing/textrecognizer.h"

#include "platform/log.h"
#include "storage/filetypes.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QStringList>

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

namespace quorlin::processing {

namespace {

const char languages[] = "kor+eng";

// The image as shown (orientation applied) in 8-bit RGB on white; null when it cannot be read.
QImage loadUpright(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    QImage flat(image.size(), QImage::Format_RGB888);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    return flat;
}

// Tesseract asks this between two words of a page; true ends the reading there.
bool stopAsked(void *stop, int /*words*/)
{
    return static_cast<const services::CancellationToken *>(stop)->isCancelled();
}

QString takeText(char *text)
{
    const QString result = QString::fromUtf8(text);
    delete[] text;
    return result;
}

} // namespace

TextRecognizer::TextRecognizer() = default;
TextRecognizer::~TextRecognizer()
{
    if (m_api)
        m_api->End();
}

bool TextRecognizer::ensureEngine()
{
    if (m_api)
        return true;
    if (m_engineFailed)
        return false;
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    if (api->Init(nullptr, languages, tesseract::OEM_LSTM_ONLY) != 0) {
        m_engineFailed = true;
        logWarning(QStringLiteral("OCR failed: the language data \"%1\" could not be loaded")
                       .arg(QLatin1String(languages)));
        return false;
    }
    api->SetPageSegMode(tesseract::PSM_AUTO);
    m_api = std::move(api);
    return true;
}

std::optional<QString> TextRecognizer::recognize(const QString &path, const services::CancellationToken &stop)
{
    if (stop.isCancelled())
        return std::nullopt;
    const QImage image = loadUpright(path);
    if (image.isNull())
        return std::nullopt;
    // The engine's first load takes up to a second; a stop asked meanwhile ends here.
    if (!ensureEngine() || stop.isCancelled())
        return std::nullopt;

    m_api->SetImage(image.constBits(), image.width(), image.height(), 3,
                    int(image.bytesPerLine()));
    // Screen captures carry no resolution. The engine's own fallback of 70 dpi is kept (set here
    // so it does not warn): higher values made page layout drop short Hangul lines.
    m_api->SetSourceResolution(70);
    // Whoever waits for the reader (a quit waits for the processing queue) must not wait for a
    // whole page: the engine asks between words whether to go on.
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = &stopAsked;
    monitor.cancel_this = const_cast<services::CancellationToken *>(&stop);
    const int recognized = m_api->Recognize(&monitor);
    if (stop.isCancelled()) {
        m_api->Clear();
        return std::nullopt;
    }
    if (recognized != 0) {
        logWarning(QStringLiteral("OCR failed: recognition of %1 did not complete")
                       .arg(loggable(QFileInfo(path).fileName())));
        m_api->Clear();
        return std::nullopt;
    }

    QStringList lines;
    std::unique_ptr<tesseract::ResultIterator> line(m_api->GetIterator());
    if (line) {
        do {
            char *text = line->GetUTF8Text(tesseract::RIL_TEXTLINE);
            if (!text)
                continue;
            const QString trimmed = takeText(text).trimmed();
            if (!trimmed.isEmpty())
                lines.append(trimmed);
        } while (line->Next(tesseract::RIL_TEXTLINE));
    }
    line.reset();
    m_api->Clear();

    const QString result = lines.join(QLatin1Char('\n')).trimmed();
    if (result.isEmpty())
        return std::nullopt;
    return result;
}

std::optional<QString> recognizeText(const QString &path, const services::CancellationToken &stop)
{
    TextRecognizer recognizer;
    return recognizer.recognize(path, stop);
}

std::optional<QString> imageText(const storage::Source &source, const QString &dataRoot,
                                 const services::CancellationToken &stop)
{
    std::optional<QString> path;
    if (source.type == storage::SourceType::screenshot)
        path = source.screenshotPath;
    else if (source.type == storage::SourceType::file)
        path = source.filePath;
    if (!path)
        return std::nullopt;
    const QString fullPath = QDir(dataRoot).filePath(*path);
    if (!storage::isImageFile(fullPath))
        return std::nullopt;
    return recognizeText(fullPath, stop);
}

} // namespace quorlin::processing
