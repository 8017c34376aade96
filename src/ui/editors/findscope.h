#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace quorlin::ui::editors {

// A text view takes part in find in pane through its pane's find scope (ScreenContext::findScope).
// The scope flows down the widget tree: a widget's scope is its own, else its nearest ancestor's,
// so the pane sets it once on its content and every QTextEdit or QPlainTextEdit that a screen
// shows there takes part; a view may also be given one of its own. A view without a scope is
// never searched; one with another pane's scope is searched only by that pane. Stored on the
// widgets themselves, so any text view can take part without a subclass.
//
// GUI thread only.
void setFindScope(QWidget *widget, const std::optional<QString> &scope);
// The scope in force for widget: its own, else its nearest ancestor's (up to its window); none
// without one.
std::optional<QString> findScope(const QWidget *widget);

} // namespace quorlin::ui::editors
