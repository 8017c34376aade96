#pragma once

class QWidget;

namespace quorlin::ui::design {

// The formatting commands of the "서식" menu, in their declaration order.
enum class MarkdownCommand {
    title,
    heading,
    subheading,
    body,
    bulleted,
    numbered,
    checklist,
    quote,
    bold,
    italic,
    strikethrough,
};

// A widget that takes the formatting commands (the rich memo editor derives from it next to
// QWidget). The menus reach it through sendMarkdownCommand, never directly.
//
// GUI thread only.
class MarkdownCommandTarget {
public:
    virtual ~MarkdownCommandTarget() = default;
    virtual void applyMarkdownCommand(MarkdownCommand command) = 0;
};

// The nearest of widget and its ancestors that takes formatting commands; null when none does
// (or widget is null).
MarkdownCommandTarget *markdownCommandTargetOf(QWidget *widget);

// Sends command to the target of the application's focus widget. Answers whether a target took
// it: without one nothing happens and nothing is reported.
bool sendMarkdownCommand(MarkdownCommand command);

} // namespace quorlin::ui::design
