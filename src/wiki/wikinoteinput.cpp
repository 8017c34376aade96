/*
 * Turns memos into prompt text and packs them into passes under a character limit. Packing
 * measures each memo by formatting it; one that is too long alone is cut into numbered pieces,
 * which are again plain inputs to be formatted later. Measuring and output share the same
 * formatter, so a change to its layout changes the budget too, and the label length constant must
 * be kept in step.
 */
#include "wiki/wikinoteinput.h"

#include "markdown/textparts.h"
#include "platform/graphemes.h"

namespace quorlin::wiki {

namespace {

// The label "\n  내용(99/99): " that a piece adds at most to the head, in characters.
constexpr int longestPartLabel = 14;

qsizetype length(const QString &text)
{
    return platform::graphemeCount(text);
}

} // namespace

QString formatWikiNoteInput(const WikiNoteInput &input)
{
    QString text = QStringLiteral("- ") + input.title + QStringLiteral(" (") +
                   input.capturedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd")) +
                   QLatin1Char(')');
    if (input.summary && !input.summary->isEmpty())
        text += QStringLiteral("\n  요약: ") + *input.summary;
    if (!input.body.isEmpty()) {
        const QString label = input.part ? QStringLiteral("내용(%1/%2)")
                                               .arg(input.part->index)
                                               .arg(input.part->total)
                                         : QStringLiteral("내용");
        text += QStringLiteral("\n  ") + label + QStringLiteral(": ") + input.body;
    }
    return text;
}

QList<WikiNoteInput> splitNoteInput(const WikiNoteInput &input, int limit)
{
    WikiNoteInput head = input;
    head.body.clear();
    head.part.reset();
    // With limit 12000 and a head of 40 characters, 12000 - 40 - 14 leaves 11946 for each piece's
    // body.
    const qsizetype budget = limit - length(formatWikiNoteInput(head)) - longestPartLabel;
    if (budget < 1)
        return {head};

    const QStringList pieces = markdown::splitIntoParts(input.body, int(budget));
    if (pieces.size() <= 1) {
        WikiNoteInput whole = input;
        whole.part.reset();
        if (pieces.size() == 1)
            whole.body = pieces.first();
        return {whole};
    }
    QList<WikiNoteInput> result;
    result.reserve(pieces.size());
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        WikiNoteInput piece = head;
        piece.body = pieces.at(i);
        piece.part = WikiNotePart{int(i + 1), int(pieces.size())};
        result.append(std::move(piece));
    }
    return result;
}

QList<QList<WikiNoteInput>> batchNoteInputs(const QList<WikiNoteInput> &inputs, int limit)
{
    QList<QList<WikiNoteInput>> passes;
    QList<WikiNoteInput> current;
    qsizetype running = 0;
    const auto close = [&] {
        if (current.isEmpty())
            return;
        passes.append(std::move(current));
        current.clear();
        running = 0;
    };

    for (const WikiNoteInput &input : inputs) {
        const qsizetype n = length(formatWikiNoteInput(input));
        if (n > limit) {
            // The memos gathered so far go out first, so the pieces come after them and the input
            // order holds.
            close();
            for (WikiNoteInput &piece : splitNoteInput(input, limit))
                passes.append({std::move(piece)});
            continue;
        }
        // The 2 stands for the blank line between memos. With limit 100 and texts of 40, 50 and
        // 10, the first two make 40 + 50 + 2 = 92; the third would make 104 and opens a new pass.
        if (!current.isEmpty() && running + n + 2 > limit)
            close();
        running += current.isEmpty() ? n : n + 2;
        current.append(input);
    }
    // The last pass is still open when the loop ends and would be lost without this call.
    close();
    return passes;
}

} // namespace quorlin::wiki
