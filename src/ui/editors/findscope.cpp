#include "ui/editors/findscope.h"

#include <QVariant>
#include <QWidget>

namespace quorlin::ui::editors {

namespace {
constexpr const char *scopeProperty = "quorlinFindScope";
}

void setFindScope(QWidget *textView, const std::optional<QString> &scope)
{
    if (textView)
        textView->setProperty(scopeProperty, scope ? QVariant(*scope) : QVariant());
}

std::optional<QString> findScope(const QWidget *textView)
{
    const QVariant value = textView ? textView->property(scopeProperty) : QVariant();
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

} // namespace quorlin::ui::editors
