#pragma once

#include "services/cancellationtoken.h"
#include "storage/source.h"

#include <QString>

#include <memory>
#include <optional>

namespace tesseract {
class TessBaseAPI;
}

namespace quorlin::processing {

// Reads the text in an image on the device with Tesseract 5: languages "kor+eng" (Korean
// first), the LSTM engine and automatic page segmentation. The image is loaded with its EXIF
// orientation applied and flattened onto white, so transparent screenshots read as shown.
//
// Recognition takes seconds on a large image: call it from a worker thread (the processing
// queue's), never from the GUI thread. The engine runs on a thread of its own with
// recognitionThreads() threads; a stop asked meanwhile ends recognize() at once, and leaves that
// thread to end by itself (platform::UnwaitedWork), between two words or once the engine has
// loaded, writing nothing.
//
// Threads: confined to the thread that uses it; one engine is loaded on first use and kept for
// the object's lifetime (a reading left at a stop takes it along). Separate objects may run on
// separate threads at once.
class TextRecognizer {
public:
    TextRecognizer();
    ~TextRecognizer();
    TextRecognizer(const TextRecognizer &) = delete;
    TextRecognizer &operator=(const TextRecognizer &) = delete;

    // The recognised lines joined with "\n" and trimmed at both ends; none when the file cannot
    // be loaded as an image, the engine fails (logged as "OCR failed: ..."), no text is found,
    // or stop was set before the reading ended (nothing logged: the caller asked for it).
    std::optional<QString> recognize(const QString &path, const services::CancellationToken &stop = {});

private:
    std::unique_ptr<tesseract::TessBaseAPI> m_api;
    bool m_engineFailed = false;
};

// The threads one reading computes on, by the processor policy of the model runs as the
// reading starts (search::modelThreadsFor for a long input, QUORLIN_MODEL_THREADS included):
// never OpenMP's default of one per processor, whatever else runs. Any thread.
int recognitionThreads();

// Caps the OpenMP teams the calling thread starts at threads (at least 1), also those for which
// the code asks a fixed count, as the engine's steps do; on a loaded machine OpenMP may give
// fewer. Only the calling thread's teams.
void capOpenMpThreads(int threads);

// recognize() of a recogniser made for this one call. Any thread but the GUI thread.
std::optional<QString> recognizeText(const QString &path, const services::CancellationToken &stop = {});

// The recognised text of a source's image: a screenshot's screenshotPath or an imported file's
// filePath, resolved against dataRoot; none for other types, a missing path, or a file that is
// not an image (a PDF, an Office document), or when stop ended the reading (see recognize()).
// Any thread but the GUI thread.
std::optional<QString> imageText(const storage::Source &source, const QString &dataRoot,
                                 const services::CancellationToken &stop = {});

} // namespace quorlin::processing
