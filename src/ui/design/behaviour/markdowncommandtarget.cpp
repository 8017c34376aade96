/*
 * Delivers a command by climbing from the focused widget through its parents, so focus on an inner
 * child still reaches the target around it.
 */
#include "ui/design/behaviour/markdowncommandtarget.h"

#include <QApplication>
#include <QWidget>

namespace quorlin::ui::design {

MarkdownCommandTarget *markdownCommandTargetOf(QWidget *widget)
{
    // The target class is no QObject, so qobject_cast cannot find it.
    for (; widget; widget = widget->parentWidget())
        if (auto *target = dynamic_cast<MarkdownCommandTarget *>(widget))
            return target;
    return nullptr;
}

bool sendMarkdownCommand(MarkdownCommand command)
{
    MarkdownCommandTarget *target = markdownCommandTargetOf(QApplication::focusWidget());
    if (!target)
        return false;
    target->applyMarkdownCommand(command);
    return true;
}

} // namespace quorlin::ui::design
