#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

namespace quorlin::platform {

// A named system-wide shortcut and its default key combination (empty when it has none).
struct GlobalShortcutName {
    QString name;
    QKeySequence defaultKeys;
};

namespace shortcuts {
// Capture a screen region: Alt+Shift+C.
const GlobalShortcutName &rememberContext();
// Quick memo quoting the selected text: Alt+Shift+M.
const GlobalShortcutName &quickMemory();
// Bring up the main window: no default.
const GlobalShortcutName &openMemory();
// The three, in the order above.
QList<GlobalShortcutName> all();
} // namespace shortcuts

} // namespace quorlin::platform
