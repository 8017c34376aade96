#include "platform/shortcutnames.h"

namespace quorlin::platform::shortcuts {

const GlobalShortcutName &rememberContext()
{
    static const GlobalShortcutName name{QStringLiteral("rememberContext"),
                                         QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_C)};
    return name;
}

const GlobalShortcutName &quickMemory()
{
    static const GlobalShortcutName name{QStringLiteral("quickMemory"),
                                         QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_M)};
    return name;
}

const GlobalShortcutName &openMemory()
{
    static const GlobalShortcutName name{QStringLiteral("openMemory"), QKeySequence()};
    return name;
}

QList<GlobalShortcutName> all()
{
    return {rememberContext(), quickMemory(), openMemory()};
}

} // namespace quorlin::platform::shortcuts
