#pragma once

class QTextEdit;

namespace quorlin::ui::editors {

// Makes view a drawn page of text rather than an editor: read-only, selectable by mouse (no
// caret, Ctrl+C still copies) with links that take clicks, no frame, no scroll bars, no margins
// around or inside the document, and no background of its own, so the surface under it shows.
// The views that place such a page size it to its document themselves.
//
// Threads: GUI thread only.
void setUpReadOnlyTextView(QTextEdit &view);

} // namespace quorlin::ui::editors
