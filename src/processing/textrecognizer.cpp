#include "processing/textrecognizer.h"

#include "platform/log.h"
#include "platform/processorshare.h"
#include "platform/unwaitedwork.h"
#include "search/modelthreads.h"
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

#include <omp.h>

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

using Engine = std::unique_ptr<tesseract::TessBaseAPI>;

// The engine with the languages loaded; none (logged) when they cannot be.
Engine loadEngine()
{
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    if (api->Init(nullptr, languages, tesseract::OEM_LSTM_ONLY) != 0) {
        logWarning(QStringLiteral("OCR failed: the language data \"%1\" could not be loaded")
                       .arg(QLatin1String(languages)));
        return nullptr;
    }
    api->SetPageSegMode(tesseract::PSM_AUTO);
    return api;
}

// What one reading hands back to its recogniser.
struct Reading {
    Engine engine; // for the next reading; none once it failed to load
    bool engineFailed = false;
    std::optional<QString> text;
};

// One reading, on a thread of its own (see recognize()).
Reading readImage(Engine engine, const QImage &image, const QString &path, const services::CancellationToken &stop)
{
    Reading reading;
    // The engine's steps ask OpenMP for a fixed four threads: on a busy machine each step then
    // waited for four processors, and one word took tens of seconds.
    capOpenMpThreads(recognitionThreads());
    if (!engine)
        engine = loadEngine();
    if (!engine) {
        reading.engineFailed = true;
        return reading;
    }
    // The engine's first load takes up to a second; a stop asked meanwhile ends here.
    if (stop.isCancelled()) {
        reading.engine = std::move(engine);
        return reading;
    }
    engine->SetImage(image.constBits(), image.width(), image.height(), 3, int(image.bytesPerLine()));
    // Screen captures carry no resolution. The engine's own fallback of 70 dpi is kept (set here
    // so it does not warn): higher values made page layout drop short Hangul lines.
    engine->SetSourceResolution(70);
    // The engine asks between words whether to go on, so a reading given up ends soon after.
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = &stopAsked;
    monitor.cancel_this = const_cast<services::CancellationToken *>(&stop);
    const int recognized = engine->Recognize(&monitor);
    if (stop.isCancelled()) {
        engine->Clear();
        reading.engine = std::move(engine);
        return reading;
    }
    if (recognized != 0) {
        logWarning(QStringLiteral("OCR failed: recognition of %1 did not complete")
                       .arg(loggable(QFileInfo(path).fileName())));
        engine->Clear();
        reading.engine = std::move(engine);
        return reading;
    }

    QStringList lines;
    std::unique_ptr<tesseract::ResultIterator> line(engine->GetIterator());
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
    engine->Clear();
    reading.engine = std::move(engine);

    const QString result = lines.join(QLatin1Char('\n')).trimmed();
    if (!result.isEmpty())
        reading.text = result;
    return reading;
}

} // namespace

int recognitionThreads()
{
    // A page is a long input for the policy: up to half the allowed cores, at most four, cut
    // to the cores no other task is using. The calling thread is one of the runnable tasks.
    constexpr std::int64_t longInput = 64;
    return search::modelThreadsFor(longInput, allowedProcessorCount(), runnableTaskCount() - 1,
                                   qEnvironmentVariable("QUORLIN_MODEL_THREADS"));
}

void capOpenMpThreads(int threads)
{
    // A count asked in the code (num_threads) overrides the thread's default count, but not the
    // dynamic adjustment, which never goes above that default (and goes lower on a loaded
    // machine). Both are the calling thread's own settings.
    omp_set_dynamic(1);
    omp_set_num_threads(std::max(threads, 1));
}

TextRecognizer::TextRecognizer() = default;
TextRecognizer::~TextRecognizer() = default;

std::optional<QString> TextRecognizer::recognize(const QString &path, const services::CancellationToken &stop)
{
    if (stop.isCancelled() || m_engineFailed)
        return std::nullopt;
    QImage image = loadUpright(path);
    if (image.isNull())
        return std::nullopt;
    // The engine reads on a thread of its own, which a stop leaves to end by itself: the engine
    // looks at the stop only between words, and one word took tens of seconds on a busy
    // machine, all of which the processing queue's stop (and the quit) waited for. The reading
    // holds its engine and image itself and writes nothing; a reading left so takes the engine
    // with it, and the next reading loads another.
    std::optional<Reading> reading = platform::runUnlessGivenUp(
        [engine = std::move(m_api), image = std::move(image), path, stop]() mutable {
            return readImage(std::move(engine), image, path, stop);
        },
        [&stop] { return stop.isCancelled(); });
    if (!reading)
        return std::nullopt;
    m_api = std::move(reading->engine);
    m_engineFailed = reading->engineFailed;
    if (stop.isCancelled())
        return std::nullopt;
    return std::move(reading->text);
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
