#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace quorlin::ui::editors {

// A text view takes part in find in pane by carrying its pane's find scope (the screen gets it
// as ScreenContext::findScope and hands it to each of its QTextEdit or QPlainTextEdit views).
// A view without a scope is never searched; one with another pane's scope is searched only by
// that pane. Stored on the widget itself, so any text view can take part without a subclass.
//
// GUI thread only.
void setFindScope(QWidget *textView, const std::optional<QString> &scope);
std::optional<QString> findScope(const QWidget *textView);

} // namespace quorlin::ui::editors
