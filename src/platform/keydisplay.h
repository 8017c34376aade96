#pragma once

#include <QKeySequence>
#include <QString>
#include <QStringList>

namespace quorlin::platform {

// The one way a key combination is written for the user, shared by menus, tooltips, the
// shortcut card, the settings and the chat guide: the desktop's modifier words in Qt's order
// (Meta, Ctrl, Alt, Shift, as the recorders show them) and the key, joined by "+":
// "Ctrl+Shift+N", "Alt+Shift+C".
//
// Threads: any.
namespace keydisplay {

// Modifier words in the fixed order Meta, Ctrl, Alt, Shift; other flags are left out.
QStringList modifierWords(Qt::KeyboardModifiers modifiers);
// A key's word: "↩", "esc", "Space", "⇥", "⌫", arrows; a letter upper-cased; any other key as
// Qt spells it (F5, Home).
QString keyGlyph(Qt::Key key);
QString display(Qt::KeyboardModifiers modifiers, Qt::Key key);
// The first combination of a sequence; empty for an empty sequence.
QString display(const QKeySequence &sequence);
// A display text cut into keycaps: each leading modifier word followed by "+" is a cap of its
// own; the rest (possibly a lone "+") is one cap. A text without leading modifier words
// ("단축키 없음", "Ctrl") is one cap.
QStringList keycaps(const QString &display);

} // namespace keydisplay
} // namespace quorlin::platform
