#pragma once

#include <QString>

#include <optional>

namespace quorlin::processing {

class ZipArchive;

// Converts a presentation to Markdown, one section per slide in presentation order: a numbered
// Korean heading with the slide's title, its other text as "- " lines, its tables, and the
// speaker notes as one quoted line. Pictures, charts, layouts and masters add nothing.
//
// An unreadable slide loses only its own section (later slides keep their numbers); unreadable
// relationships or notes lose only the notes line. Returns nothing when no slide is found or
// none can be read, or when the text read out of the slides and notes passes the conversion's
// text budget (TextBudget). Each text node is read once however deep shapes, paragraphs or
// tables nest, and one part is parsed at a time. Never throws. Any thread.
std::optional<QString> presentationMarkdown(const ZipArchive &archive);

// Resolves a relationship target against the folder of the part that names it: a leading "/"
// means from the package root; ".." and "." components are applied.
QString resolvePartPath(const QString &target, const QString &baseFolder);

} // namespace quorlin::processing
