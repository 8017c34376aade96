#include "ui/editors/markdowneditorlink.h"

#include "ui/editors/richmemotextview.h"

#include <QApplication>

namespace quorlin::ui::editors {

void MarkdownEditorLink::setTextView(RichMemoTextView *view)
{
    m_view = view;
}

RichMemoTextView *MarkdownEditorLink::textView() const
{
    return static_cast<RichMemoTextView *>(m_view.data());
}

bool MarkdownEditorLink::perform(design::MarkdownCommand command) const
{
    RichMemoTextView *view = textView();
    if (!view || !view->window() || !view->window()->isVisible() || !view->isVisible())
        return false;
    if (QApplication::focusWidget() != view)
        view->setFocus(Qt::OtherFocusReason);
    return view->perform(command);
}

} // namespace quorlin::ui::editors
