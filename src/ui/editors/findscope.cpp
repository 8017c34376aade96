/*
 * Keeps the scope as a dynamic property and finds it by climbing the parents.
 */
#include "ui/editors/findscope.h"

#include <QVariant>
#include <QWidget>

namespace quorlin::ui::editors {

namespace {
constexpr const char *scopeProperty = "quorlinFindScope";
}

void setFindScope(QWidget *widget, const std::optional<QString> &scope)
{
    // Setting an invalid QVariant removes the property, so the widget inherits again.
    if (widget)
        widget->setProperty(scopeProperty, scope ? QVariant(*scope) : QVariant());
}

std::optional<QString> findScope(const QWidget *widget)
{
    for (const QWidget *at = widget; at; at = at->isWindow() ? nullptr : at->parentWidget()) {
        const QVariant value = at->property(scopeProperty);
        // An unset property is no string, so the climb goes on; an empty string still counts as a
        // scope.
        if (value.typeId() == QMetaType::QString)
            return value.toString();
    }
    return std::nullopt;
}

} // namespace quorlin::ui::editors
