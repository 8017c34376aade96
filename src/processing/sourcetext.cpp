/*
 * Builds the labelled text of a source by collecting its non-empty parts as blocks and joining
 * them with blank lines. The source's type picks the captured text, and a non-blank note decides
 * whether that text stands beside the note or beside the summary. With no part to show, the result
 * is empty, which the indexer takes as nothing to index.
 */
#include "processing/sourcetext.h"

#include <QStringList>

namespace quorlin::processing {

namespace {

// White space counts as text here, since nothing is trimmed.
bool hasText(const std::optional<QString> &value)
{
    return value && !value->isEmpty();
}

QString block(QLatin1String label, const QString &text)
{
    return label + QLatin1Char('\n') + text;
}

} // namespace

QString originalText(const storage::Source &source)
{
    switch (source.type) {
    case storage::SourceType::screenshot:
        return source.ocrText.value_or(QString());
    case storage::SourceType::voice:
        return source.transcript.value_or(QString());
    default:
        return source.content.value_or(QString());
    }
}

QString contextText(const storage::Source &source)
{
    QStringList lines;
    // Pointers avoid copying the optionals; the first * reaches the optional, the second its
    // string.
    for (const auto *field : {&source.application, &source.windowTitle, &source.url}) {
        if (hasText(*field))
            lines.append(**field);
    }
    return lines.join(QLatin1Char('\n'));
}

QString sourcePromptText(const storage::Source &source, const std::optional<QString> &noteText)
{
    QStringList blocks;
    if (hasText(source.userNote))
        blocks.append(block(QLatin1String("[User Note]"), *source.userNote));

    const QString note = noteText ? noteText->trimmed() : QString();
    const QString captured = originalText(source);
    if (!note.isEmpty()) {
        blocks.append(block(QLatin1String("[Note]"), note));
        // The captured text is compared untrimmed: the note "Call Bob" covers "Bob", but not "Bob"
        // followed by a line break, which still gets its own block.
        if (!captured.isEmpty() && !note.contains(captured, Qt::CaseSensitive))
            blocks.append(block(QLatin1String("[Original]"), captured));
    } else {
        if (hasText(source.summary))
            blocks.append(block(QLatin1String("[Summary]"), *source.summary));
        if (!captured.isEmpty())
            blocks.append(block(QLatin1String("[Content]"), captured));
    }

    const QString context = contextText(source);
    if (!context.isEmpty())
        blocks.append(block(QLatin1String("[Context]"), context));
    return blocks.join(QStringLiteral("\n\n"));
}

} // namespace quorlin::processing
