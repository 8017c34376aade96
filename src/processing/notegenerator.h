#pragma once

#include "processing/markdowngenerator.h"
#include "processing/textbudget.h"
#include "services/airoute.h"
#include "services/backendconfig.h"
#include "services/jsoncompletionclient.h"
#include "storage/datalocations.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace quorlin::processing {

// Writes the note of one source with a non-streamed chat-completions request in JSON mode over
// the route it was made with, and reads the reply strictly (parseGeneratedNote). Holds only its
// configuration: every call builds its inputs from the source it is given. The application
// builds a new one whenever the AI route changes; a call in flight finishes on the old one.
//
// A body longer than partCharacters is written in parts (generateInParts): one request per part,
// then one over the part summaries. The finished parts are kept in the notes folder
// (partialnote.h) so that a failed run resumes where it stopped; that file is the only thing
// the generator writes besides the usage trace.
//
// Nothing is retried or logged here (retry and back-off belong to the processing queue); every
// failure of the request is returned as services::JsonCompletionClient gives it.
//
// Threads: any thread, concurrently; each call blocks its thread until the reply is complete,
// so never call it on the GUI thread.
class NoteGenerator : public MarkdownGenerator {
public:
    static constexpr int maxCompletionTokens = services::JsonCompletionClient::maxCompletionTokens;
    // The label of the usage trace and the fixed effort of every note request.
    static inline const QString usageLabel = QStringLiteral("markdown");
    static inline const QString reasoningEffort = QStringLiteral("low");

    // The longest part, in characters, of a body written in parts.
    static constexpr int partCharacters = 5000;

    // The longest input (header and body) a note is written from, in UTF-16 units (never fewer
    // than its characters): twice the text an import or a document conversion brings in (8 Mi,
    // FileImporter::maximumTextBytes and TextBudget), so any imported text and its OCR fit. A
    // longer one fails with MarkdownGeneratorError::inputTooLarge before it is counted, split
    // or sent: a pasted text of 121 M characters took minutes to count and would have taken
    // some 24 000 requests.
    static constexpr qsizetype maximumInputCharacters = 2 * TextBudget::kDocumentCharacters;

    // dataRoot resolves the sources' stored image paths; notesFolder holds the partial notes of
    // long bodies; reportsFolder receives "usage.log".
    NoteGenerator(services::AIRoute route, QString dataRoot, QString notesFolder,
                  QString reportsFolder, QString model = services::aiModelId);
    // The data root, notes folder and reports folder of locations.
    NoteGenerator(services::AIRoute route, const storage::DataLocations &locations,
                  QString model = services::aiModelId);

    // timeouts::generation by default; set it before the object is shared between threads.
    void setIdleTimeoutSeconds(int seconds) { m_completions.setIdleTimeoutSeconds(seconds); }

    // The note of source over its header, body (trimmed) and image: in one request when the
    // body fits one part, else in parts with progress reported as (parts done, parts).
    Result<GeneratedNote, NoteGenerationError>
    generate(const storage::Source &source, const ProgressHandler &progress = {},
             const services::CancellationToken &token = {}) const override;

    // One request: the system prompt, then a user message of header and body joined with a
    // blank line (an empty one left out) and the image, if any. Fails with
    // MarkdownGeneratorError::emptyInput, sending nothing, when all three are empty.
    Result<GeneratedNote, NoteGenerationError>
    generateSingle(const QString &header, const QString &body, const std::optional<QString> &image,
                   const services::CancellationToken &token = {}) const;

    // One request per part not yet in the source's partial note, each saved as soon as it is
    // read (a failed save is logged and the run goes on), then the final request over the
    // summaries. The image goes only with part 0, so a resumed run never sends it. progress gets
    // (done, total) before the first request and after every part. The note is the sections
    // joined with a blank line, under "# " + title when the final request gave one; its title,
    // summary and tags are the final request's. The partial note is removed before returning.
    // A failed part or final request ends the run with its error; an unreadable final reply
    // only leaves the note without title, summary and tags.
    Result<GeneratedNote, NoteGenerationError>
    generateInParts(const QString &sourceId, const QString &header, const QStringList &parts,
                    const std::optional<QString> &image, const ProgressHandler &progress = {},
                    const services::CancellationToken &token = {}) const;

    // The final request: one line "Part <n>: <summary>" per part (an empty summary keeps its
    // line), read by parseMergedSummary.
    Result<MergedSummary, NoteGenerationError>
    mergePartSummaries(const QStringList &summaries,
                       const services::CancellationToken &token = {}) const;

    // Sends messages and returns "choices"[0]."message"."content" exactly as received. The
    // usage of the reply is traced under "markdown" before "finish_reason" "length" fails the
    // call with truncatedResponse, so cut-off replies are traced too.
    Result<QString, NoteGenerationError> complete(const QJsonArray &messages,
                                                  const services::CancellationToken &token = {}) const;

    // The compact request body with exactly "model", "messages", "stream": false,
    // "reasoning_effort": "low", "response_format": {"type": "json_object"} and
    // "max_completion_tokens": 16000.
    QByteArray requestBody(const QJsonArray &messages) const;

    // "[Context]" then the lines "App: ", "Window: ", "URL: " (each when set, even when empty)
    // and always "Captured: yyyy-MM-dd HH:mm" in local time; then, when the user note is
    // non-empty, a blank line and "[User Note]" with the note. Never empty.
    static QString noteHeader(const storage::Source &source);
    // What noteHeader puts before a non-empty user note.
    static inline const QString userNoteHeading = QStringLiteral("\n\n[User Note]\n");
    // "[Content]", "[OCR]" and "[Transcript]" blocks, each when its field is non-empty, joined
    // with a blank line. Possibly empty.
    static QString noteBody(const storage::Source &source);
    // The data URL of a screenshot's image or an imported image file, resolved against the data
    // root; none for other types and for files that are not a supported, readable image.
    std::optional<QString> noteImageDataURL(const storage::Source &source) const;
    // The text itself without an image; with one, the parts {"type": "text", ...} (left out
    // when the text is empty) and {"type": "image_url", "image_url": {"url": ...}}.
    static QJsonValue userContent(const QString &text, const std::optional<QString> &imageDataURL);

    const services::AIRoute &route() const { return m_completions.route(); }
    const QString &model() const { return m_completions.model(); }
    const QString &notesFolder() const { return m_notesFolder; }

private:
    QString m_dataRoot;
    QString m_notesFolder;
    services::JsonCompletionClient m_completions;
};

} // namespace quorlin::processing
