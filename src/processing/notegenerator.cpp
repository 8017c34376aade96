/*
 * Writes a note from one captured source by sending its text and optional image to a chat model.
 * generate builds header, body and image and splits the body: fewer than two parts go through
 * generateSingle, more through generateInParts, which asks once per missing part and once more for
 * title, summary and tags. Both paths send through complete. No method changes the object; what
 * outlives a failed run is the partial note on disk, looked up by source id and accepted only when
 * its fingerprint matches.
 */
#include "processing/notegenerator.h"

#include "processing/noteprompt.h"
#include "processing/partialnote.h"
#include "markdown/textparts.h"
#include "storage/imagedataurl.h"

#include <QDir>
#include <QJsonObject>
#include <QStringList>

namespace quorlin::processing {

using markdown::splitIntoParts;
using storage::Source;
using storage::SourceType;

namespace {

// An unset field and one set to an empty string both count as having no text.
bool hasText(const std::optional<QString> &value)
{
    return value && !value->isEmpty();
}

QJsonObject message(const QString &role, const QJsonValue &content)
{
    return QJsonObject{{QStringLiteral("role"), role}, {QStringLiteral("content"), content}};
}

} // namespace

NoteGenerator::NoteGenerator(services::AIRoute route, QString dataRoot, QString notesFolder,
                             QString reportsFolder, QString model)
    : m_dataRoot(std::move(dataRoot)), m_notesFolder(std::move(notesFolder)),
      m_completions(std::move(route), std::move(model), reasoningEffort, usageLabel,
                    std::move(reportsFolder))
{
}

NoteGenerator::NoteGenerator(services::AIRoute route, const storage::DataLocations &locations,
                             QString model)
    : NoteGenerator(std::move(route), locations.dataRoot(), locations.notesDirectory(),
                    locations.reportsDirectory(), std::move(model))
{
}

QString NoteGenerator::noteHeader(const Source &source)
{
    QStringList lines{QStringLiteral("[Context]")};
    if (source.application)
        lines.append(QStringLiteral("App: ") + *source.application);
    if (source.windowTitle)
        lines.append(QStringLiteral("Window: ") + *source.windowTitle);
    if (source.url)
        lines.append(QStringLiteral("URL: ") + *source.url);
    // This text goes into the partial note's fingerprint together with the parts, so changing its
    // format, or the local time zone, can make the finished parts of an earlier run unusable.
    lines.append(QStringLiteral("Captured: ") +
                 source.capturedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    QString header = lines.join(QLatin1Char('\n'));
    if (hasText(source.userNote))
        header += userNoteHeading + *source.userNote;
    return header;
}

QString NoteGenerator::noteBody(const Source &source)
{
    // The bracketed labels are the ones noteEditorRules names as source, so the two texts have to
    // change together.
    QStringList blocks;
    if (hasText(source.content))
        blocks.append(QStringLiteral("[Content]\n") + *source.content);
    if (hasText(source.ocrText))
        blocks.append(QStringLiteral("[OCR]\n") + *source.ocrText);
    if (hasText(source.transcript))
        blocks.append(QStringLiteral("[Transcript]\n") + *source.transcript);
    return blocks.join(QStringLiteral("\n\n"));
}

std::optional<QString> NoteGenerator::noteImageDataURL(const Source &source) const
{
    std::optional<QString> path;
    if (source.type == SourceType::screenshot)
        path = source.screenshotPath;
    else if (source.type == SourceType::file)
        path = source.filePath;
    if (!path || path->isEmpty())
        return std::nullopt;
    // filePath joins a relative path to the data root and returns an absolute one unchanged.
    return storage::imageDataURL(QDir(m_dataRoot).filePath(*path));
}

QJsonValue NoteGenerator::userContent(const QString &text, const std::optional<QString> &imageDataURL)
{
    if (!imageDataURL)
        return text;
    QJsonArray parts;
    if (!text.isEmpty())
        parts.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("text")},
                                 {QStringLiteral("text"), text}});
    parts.append(QJsonObject{
        {QStringLiteral("type"), QStringLiteral("image_url")},
        {QStringLiteral("image_url"), QJsonObject{{QStringLiteral("url"), *imageDataURL}}}});
    return parts;
}

QByteArray NoteGenerator::requestBody(const QJsonArray &messages) const
{
    return m_completions.requestBody(messages);
}

Result<GeneratedNote, NoteGenerationError>
NoteGenerator::generate(const Source &source, const ProgressHandler &progress,
                        const services::CancellationToken &token) const
{
    const QString header = noteHeader(source);
    // Measured before the body is put together: that alone copies the whole text twice.
    qsizetype inputSize = header.size();
    // Looping over pointers avoids copying the texts. The user note is already counted in the
    // header; the labels and blank lines noteBody adds are not counted. An input of exactly the
    // maximum still passes.
    for (const auto *text : {&source.content, &source.ocrText, &source.transcript})
        inputSize += *text ? (*text)->size() : 0;
    if (inputSize > maximumInputCharacters)
        return fail(NoteGenerationError(MarkdownGeneratorError::inputTooLarge()));
    // Uses the same error kind that NoteGenerationError::isCancelled looks for, so a stop noticed
    // between steps looks to the caller like a cancelled transfer.
    const auto cancelled = [] {
        return fail(NoteGenerationError(services::HttpError{services::HttpError::Kind::cancelled,
                                                            QStringLiteral("cancelled")}));
    };
    // A large screenshot is decoded, scaled and encoded again for the request: seconds on a busy
    // machine, which the queue's stop (and so a quit) waited for.
    if (token.isCancelled())
        return cancelled();
    const QString body = noteBody(source).trimmed();
    const std::optional<QString> image = noteImageDataURL(source);
    // The token is polled during the split, so the parts are used only after the check below has
    // ruled out a stop.
    const QStringList parts = splitIntoParts(body, partCharacters, [&token] { return token.isCancelled(); });
    if (token.isCancelled())
        return cancelled();
    if (parts.size() >= 2)
        return generateInParts(source.id, header, parts, image, progress, token);
    // Gets the body itself rather than the parts, so a source with only an image works whether its
    // empty body was split into no part or one.
    return generateSingle(header, body, image, token);
}

Result<GeneratedNote, NoteGenerationError>
NoteGenerator::generateInParts(const QString &sourceId, const QString &header,
                               const QStringList &parts, const std::optional<QString> &image,
                               const ProgressHandler &progress,
                               const services::CancellationToken &token) const
{
    const qsizetype total = parts.size();
    // Starts empty with this input's fingerprint and is replaced whole when a stored note matches.
    // Equal list lengths are required because bodies decides which part comes next while summaries
    // feeds the final request: three bodies with two summaries would leave one part out of the
    // merge and misnumber those after it.
    PartialNote partial{partialNoteFingerprint(header, parts), {}, {}};
    // A stored note counts only for this very input; one with more sections than parts cannot
    // have come from it either.
    if (std::optional<PartialNote> stored = loadPartialNote(m_notesFolder, sourceId);
        stored && stored->fingerprint == partial.fingerprint &&
        stored->bodies.size() == stored->summaries.size() && stored->bodies.size() <= total)
        partial = std::move(*stored);

    const auto report = [&] {
        if (progress)
            progress(int(partial.bodies.size()), int(total));
    };
    report();
    // The number of finished sections is the resume point: with 3 of 5 parts stored, the loop
    // starts at i = 3 and requests parts 4 and 5. With all 5 stored it sends nothing and only the
    // final request is repeated.
    for (qsizetype i = partial.bodies.size(); i < total; ++i) {
        const QJsonArray messages{
            message(QStringLiteral("system"), partSystemPrompt(int(i), int(total))),
            message(QStringLiteral("user"),
                    userContent(header + QStringLiteral("\n\n") + parts.at(i),
                                i == 0 ? image : std::nullopt)),
        };
        const auto content = complete(messages, token);
        if (!content.ok())
            return fail(content.error());
        const auto note = parseGeneratedNote(content.value());
        if (!note.ok())
            return fail(NoteGenerationError(note.error()));
        partial.bodies.append(note->markdown);
        // A part without a summary still adds an empty string, which keeps both lists the same
        // length, as the check on a stored note demands.
        partial.summaries.append(note->summary.value_or(QString()));
        savePartialNote(partial, m_notesFolder, sourceId);
        report();
    }

    // The partial note is still in place here, so when this request fails the next run can pick up
    // the finished parts and repeat only the merge.
    const auto merged = mergePartSummaries(partial.summaries, token);
    if (!merged.ok())
        return fail(merged.error());

    GeneratedNote note;
    note.title = merged->title;
    note.summary = merged->summary;
    note.tags = merged->tags;
    const QString body = partial.bodies.join(QStringLiteral("\n\n"));
    // The part prompt forbids an H1, so the only one asked for is added here: title "Plan" with
    // sections A and B gives "# Plan", A and B, each separated by a blank line.
    note.markdown = note.title ? QStringLiteral("# ") + *note.title + QStringLiteral("\n\n") + body
                               : body;
    // Comes after the last step that can fail. From here on the returned note is the only result
    // of the run, and a caller that loses it starts again from the first part.
    removePartialNote(m_notesFolder, sourceId);
    return note;
}

Result<MergedSummary, NoteGenerationError>
NoteGenerator::mergePartSummaries(const QStringList &summaries,
                                  const services::CancellationToken &token) const
{
    QStringList lines;
    // Counts from 1 like the number partSystemPrompt gives each part, so the first summary becomes
    // "Part 1: ".
    for (qsizetype i = 0; i < summaries.size(); ++i)
        lines.append(QStringLiteral("Part %1: ").arg(i + 1) + summaries.at(i));
    const QJsonArray messages{
        message(QStringLiteral("system"), mergeSystemPrompt()),
        message(QStringLiteral("user"), lines.join(QLatin1Char('\n'))),
    };
    const auto content = complete(messages, token);
    if (!content.ok())
        return fail(content.error());
    return parseMergedSummary(content.value());
}

Result<GeneratedNote, NoteGenerationError>
NoteGenerator::generateSingle(const QString &header, const QString &body,
                              const std::optional<QString> &image,
                              const services::CancellationToken &token) const
{
    // noteHeader always returns at least "[Context]", so a call from generate does not end here;
    // the check serves direct callers.
    if (header.isEmpty() && body.isEmpty() && !image)
        return fail(NoteGenerationError(MarkdownGeneratorError::emptyInput()));

    QStringList text;
    for (const QString &part : {header, body}) {
        if (!part.isEmpty())
            text.append(part);
    }
    const QJsonArray messages{
        message(QStringLiteral("system"), noteSystemPrompt()),
        message(QStringLiteral("user"), userContent(text.join(QStringLiteral("\n\n")), image)),
    };
    const auto content = complete(messages, token);
    if (!content.ok())
        return fail(content.error());
    auto note = parseGeneratedNote(content.value());
    if (!note.ok())
        return fail(NoteGenerationError(note.error()));
    // Moves the note out of the Result instead of copying its text.
    return std::move(note).value();
}

Result<QString, NoteGenerationError>
NoteGenerator::complete(const QJsonArray &messages, const services::CancellationToken &token) const
{
    return m_completions.complete(messages, token);
}

} // namespace quorlin::processing
