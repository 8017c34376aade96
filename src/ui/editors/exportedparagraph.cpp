/*
 * Takes the paragraph by value and moves it into the constant member.
 */
#include "ui/editors/exportedparagraph.h"

namespace quorlin::ui::editors {

ExportedParagraph::ExportedParagraph(markdown::RichMemoParagraph paragraph) : paragraph(std::move(paragraph))
{
}

} // namespace quorlin::ui::editors
