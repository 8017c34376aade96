#pragma once

#include "markdown/richmemodocument.h"

#include <QTextBlockUserData>

namespace quorlin::ui::editors {

// A paragraph as the writer last took it, kept on its block until the block changes: an export
// then rebuilds only the paragraphs edited since the one before. The block's document owns it
// and deletes it with the block.
//
// Threads: the thread of its block's document (the GUI thread for the memo editor's).
class ExportedParagraph : public QTextBlockUserData {
public:
    explicit ExportedParagraph(markdown::RichMemoParagraph paragraph);

    const markdown::RichMemoParagraph paragraph;
};

} // namespace quorlin::ui::editors
