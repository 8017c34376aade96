#include "ui/settings/globalshortcutrules.h"

#include "app/shortcutcatalogue.h"
#include "platform/globalshortcuts.h"

namespace quorlin::ui::settings {

const QList<TitledGlobalShortcut> &titledGlobalShortcuts()
{
    static const QList<TitledGlobalShortcut> all{
        {QStringLiteral("스크린샷"), platform::shortcuts::rememberContext()},
        {QStringLiteral("빠른 메모"), platform::shortcuts::quickMemory()},
        {QStringLiteral("Quorlin 창 열기"), platform::shortcuts::openMemory()},
    };
    return all;
}

QList<WindowCommandKeys> catalogueCommandKeys()
{
    QList<WindowCommandKeys> all;
    for (const app::ShortcutCatalogue::Section &section : app::ShortcutCatalogue::sections())
        for (const app::ShortcutCatalogue::Entry &entry : section.entries)
            for (const QKeySequence &keys : entry.bindings())
                all.append({entry.label, keys});
    return all;
}

QString globalshortcutmessages::takenBy(const QString &title)
{
    return QStringLiteral("이미 ‘") + title + QStringLiteral("’에 쓰는 조합이에요.");
}

std::optional<QString> globalShortcutRefusal(const platform::GlobalShortcutName &name, const QKeySequence &keys,
                                             const QList<WindowCommandKeys> &windowCommands)
{
    if (keys.isEmpty())
        return std::nullopt;
    const QKeyCombination first = keys[0];
    const Qt::KeyboardModifiers modifiers = first.keyboardModifiers() & ~Qt::KeypadModifier;
    if ((modifiers & ~Qt::ShiftModifier) == Qt::NoModifier)
        return globalshortcutmessages::bareKey;
    const QKeySequence wanted(first);
    for (const TitledGlobalShortcut &other : titledGlobalShortcuts())
        if (other.name.name != name.name && platform::GlobalShortcuts::keys(other.name) == wanted)
            return globalshortcutmessages::takenBy(other.title);
    for (const WindowCommandKeys &command : windowCommands)
        if (command.keys == wanted)
            return globalshortcutmessages::takenBy(command.title);
    return std::nullopt;
}

} // namespace quorlin::ui::settings
