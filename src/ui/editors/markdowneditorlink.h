#pragma once

#include "ui/design/behaviour/markdowncommandtarget.h"

#include <QPointer>
#include <QTextEdit>

namespace quorlin::ui::editors {

class RichMemoTextView;

// Lets a toolbar outside a rich memo editor send it commands. It observes the editor's text view
// (never keeps it alive): the editor sets it when the view is made.
//
// Threads: GUI thread only.
class MarkdownEditorLink {
public:
    void setTextView(RichMemoTextView *view);
    // Null once the view is gone.
    RichMemoTextView *textView() const;

    // Delivers a command to the linked view, first giving it the focus when another widget has
    // it, so a toolbar click acts on the editor's selection. False when the view is gone or not
    // in a shown window, else whether the view changed something.
    bool perform(design::MarkdownCommand command) const;

private:
    QPointer<QTextEdit> m_view; // a RichMemoTextView
};

} // namespace quorlin::ui::editors
