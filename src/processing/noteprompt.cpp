/*
 * Holds the system prompts of the three kinds of note request and assembles them from fixed text
 * blocks. A whole note gets contract, editor rules and closing; one part of a long note gets a
 * numbered opening, its own contract, the same editor rules and its own closing; the final request
 * gets the merge prompt alone. The JSON keys asked for here have to agree with what the reply
 * parsers read, and the bracketed labels with those NoteGenerator writes.
 */
#include "processing/noteprompt.h"

namespace quorlin::processing {

namespace {

// The text between the raw string's delimiters reaches the model as it stands, line breaks
// included, so remarks for maintainers must stay outside it. This contract asks for the H1 inside
// "markdown", unlike the one for parts.
const char contract[] = R"(You turn a user's captured memory into a clean, well-organized knowledge note.

Respond with a SINGLE JSON object with exactly these keys:
{
  "title": "a concise title capturing the essence, at most 40 characters, no trailing period, plain text without Markdown symbols",
  "summary": "1-2 sentences for a list preview",
  "tags": ["2-5 relevant keywords"],
  "markdown": "the complete note in Markdown: an H1 title, then headings, bullets and tables as the content needs"
}
)";

// Shared by the whole-note and the part prompt, so an edit changes both. The one reply key it
// names is "markdown", which both contracts have; rules on the H1, the title or the other keys
// differ between the two and belong in the contracts and closings. The leading newline makes a
// blank line after the contract, which itself ends in a newline.
const char editorRules[] = R"(
You are an editor, not a transcriber. People capture in a hurry: out of order, repeated, half-finished, with typos, filler words and chat noise. Hand back the note they would have written with ten quiet minutes: every fact they captured, arranged so it reads at a glance. Understand what was meant, then write it clearly.

The note replaces re-reading what was captured, so the facts are fixed and the form is free.

THE FACTS ARE FIXED.
MUST keep — reproduce them exactly as they appear:
- every number, amount, date, duration, percentage and version
- every proper noun: person, product, company, file, function, error code
- every URL, path, identifier and password
- every code block and command, character for character
- every direct quote
- every stated conclusion, decision, instruction, warning and open question
- who said, proposed, decided or owns what, when the source says so (chat logs and transcripts included)
- every date the source itself writes, also in its first line or title (for example "6/28 킥오프", "9/15 체크리스트"): it is content, not the capture time
- pronouns and relations as written: 우리, 저희, 내가, 누나 stay as they are; "우리" is never expanded into a company or bank name

Certainty stays as it was: a guess stays a guess, a proposal a proposal, a question a question ("0.3% might work" never becomes "agreed at 0.3%"). A value that changed during the source keeps both values and says which came later. Status stays as it was: what the source says is done, sent, paid or booked is done, not a to-do; what was only suggested ("~하자고 함", "~하면 될 듯", "~할까") stays a suggestion.

THE FORM IS YOURS. Rewrite freely:
- Plain complete sentences or short bullets. Fix typos and spacing, finish clipped phrases, drop filler (um, like, 음, 그러니까, ㅋㅋ, ㅇㅇ). One plain note voice; in Korean end sentences with ~다 or a noun, never ~습니다.
- Group by topic, not by typing order. A topic that comes up twice becomes one place.
- Pick the shape the content wants: a heading per topic, bullets for items, numbered steps for a procedure, a table when several items share attributes.
- Collect what the source says needs doing in a to-do section as checkboxes "- [ ] ...", with any owner and deadline the source gives. Only what the source says to do; a task the source marks done is "- [x]".
- In Korean memos an entry is a to-do only when it is marked as still to do (해야/해야함, 하기, 할 것, ~까지, 예정, 확인 필요, TODO). A bare noun or past form in a log ("계약금 45만원 오늘 이체", "거절 메일", "계약서 씀", "사장님이 해주심") is a fact under its topic. When unsure, it is a fact.
- A suggestion nobody agreed to stays a plain bullet worded as a suggestion.
- Decisions and unanswered questions each get their own section of plain bullets. Name these sections in the note's language (Korean: "할 일", "결정된 것", "남은 질문").
- Checkboxes live only in the to-do section; everything else stays under topic headings. Say each fact once; do not repeat it in another section.
- In chat logs and transcripts drop the raw speaker prefixes, message times and fact-free small talk, but fold the speaker into the sentence when a statement, proposal, decision or task belongs to someone ("지훈: 커넥션풀 다 찼음" becomes "지훈이 커넥션 풀이 다 찬 것을 찾았다"). Times that build a timeline stay.
- A source that is already well organized keeps its structure.
- Short in, short out: no title-only sections, no empty headings, no intro or closing sentence.

MAY drop:
- interface chrome that is not content (menu bars, button labels, navigation items)
- a statement repeated with nothing new
- filler without a fact

MUST NOT:
- add any fact, cause, background, advice or conclusion that is not in the source
- compute what the source did not: no converting "next Wednesday" into a date, no totals, no deadlines inferred from other deadlines
- generalize a specific statement
- replace a list of items with a count
- drop a fact to make the note look tidy

These rules cover the SOURCE — the [Content], [OCR], and [Transcript] blocks, and the user's own words in [User Note].

[Context] is NOT source. It is the envelope the app wraps around the memory (App, Window, URL, Captured). Read it to understand the source, then leave it out of the note: do not restate the capture time, the app name or the window title anywhere in "markdown", because the app shows them beside the note. Dates written inside the content are source and stay.
)";

// Used for whole notes only. A screenshot's image and its [OCR] block can arrive in the same user
// message, so rule 4 settles which one wins: the OCR for exact characters, the image for layout
// and meaning.
const char closing[] = R"(
Also:
1. Output ONLY the JSON object. No prose or code fences around it.
2. Inside "markdown", do not wrap the whole note in a code block.
3. Write in the language of the source (Korean source, Korean note). Never borrow words or characters from another writing system because the subject is foreign: a Korean source gets 사항, never 事项. Proper nouns keep the spelling the source gives them.
4. If an image is attached, read all its visible text and interpret its meaningful content (UI, chart, document, photo) faithfully. An [OCR] block, when present, is the device's character-level reading of the same image: trust its exact characters (digits, codes, account numbers, names) over your own reading, use the image for layout and meaning, and correct an OCR misreading only when the image clearly shows otherwise.
5. The summary is the only short field; the markdown must be complete.
)";

// Starts with two newlines because the opening sentence in partSystemPrompt ends without one.
// Title and tags are not requested: no single part sees the whole note, so they come from the
// final request, which works from the "summary" values collected here.
const char partContract[] = R"(

Respond with a SINGLE JSON object with exactly these keys:
{
  "summary": "1-2 sentences describing what THIS PART contains",
  "markdown": "the complete note for THIS PART in Markdown"
}
)";

// Each part is written by a separate request and the sections are then joined as they are. An H1
// or an introduction in part 2 would therefore land in the middle of the finished note, and the
// title is put on top by generateInParts.
const char partClosing[] = R"(
Also:
1. Output ONLY the JSON object. No prose or code fences around it.
2. Do NOT write an H1 title. Start at H2 (##) — the parts are joined into one document.
3. Do NOT introduce, summarize, or refer to other parts. Cover only what is here.
4. Match the language of the source.
5. Inside "markdown", do not wrap the whole note in a code block.
)";

// This request sees the summary lines and not the sections, so a fact missing from the part
// summaries cannot reach the title, summary or tags. Nothing is appended to this prompt, hence no
// trailing newline.
const char mergePrompt[] = R"(You are given the part summaries of one long note, in order.
Respond with a SINGLE JSON object with exactly these keys:
{
  "title": "a concise title for the WHOLE note, at most 40 characters, no trailing period, plain text without Markdown symbols",
  "summary": "1-2 sentences covering the whole note",
  "tags": ["2-5 relevant keywords"]
}
Output ONLY the JSON object. Match the language of the summaries. Do not state anything that is not in the summaries.)";

} // namespace

// index counts from 0 and the prompt from 1: index 0 with count 3 reads "PART 1 of 3". Returned by
// value because the text differs for each part.
QString partSystemPrompt(int index, int count)
{
    // arg binds tighter than +, so the numbers are filled into the opening alone and percent signs
    // in the appended blocks, such as "0.3%", are left untouched.
    return QStringLiteral("The user's captured memory is too long for one pass, so it arrives in parts. "
                          "You are given PART %1 of %2. Convert ONLY this part.")
               .arg(index + 1)
               .arg(count) +
           QString::fromUtf8(partContract) + noteEditorRules() + QString::fromUtf8(partClosing);
}

const QString &mergeSystemPrompt()
{
    // Built by the first call and kept until the program ends, so the reference stays valid for
    // callers. C++ makes the initialization of a local static thread-safe, which matters because
    // notes may be generated on several threads at once.
    static const QString prompt = QString::fromUtf8(mergePrompt);
    return prompt;
}

const QString &noteEditorRules()
{
    // The rules contain Korean examples, so the bytes of the literal must be UTF-8 for fromUtf8 to
    // decode them; this file has to be saved and compiled as such.
    static const QString rules = QString::fromUtf8(editorRules);
    return rules;
}

const QString &noteSystemPrompt()
{
    // Calling noteEditorRules() here works whichever prompt is requested first, since its own
    // static is built on demand. The order matters for the text: the closing opens with "Also:"
    // and continues the rules before it.
    static const QString prompt =
        QString::fromUtf8(contract) + noteEditorRules() + QString::fromUtf8(closing);
    return prompt;
}

} // namespace quorlin::processing
