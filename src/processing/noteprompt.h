#pragma once

#include <QString>

// The instructions the note-writing model receives. The block markers "[Context]",
// "[User Note]", "[Content]", "[OCR]" and "[Transcript]" named here are the ones NoteGenerator
// writes into the user message; the two must stay in step.
//
// Any thread; each text is built once on first use.
namespace quorlin::processing {

// How to edit a capture into a note: what must be kept exactly, what may be rewritten, what may
// be dropped, what must never be added, and that [Context] is not source. Also part of every
// prompt of a note written in parts.
const QString &noteEditorRules();

// The system prompt of a note written in one request: the JSON contract (exactly "title",
// "summary", "tags", "markdown"), the editor rules and the closing list.
const QString &noteSystemPrompt();

// The system prompt of part index (from 0) of count in a note written in parts: convert only
// this part into "summary" and "markdown", no H1, no reference to other parts, then the editor
// rules. Nothing about images, also for the part that carries one.
QString partSystemPrompt(int index, int count);

// The system prompt of the final request over the part summaries: "title", "summary" and
// "tags" for the whole note.
const QString &mergeSystemPrompt();

} // namespace quorlin::processing
