#pragma once

#include "platform/shortcutnames.h"

#include <QKeySequenceEdit>

#include <functional>

namespace quorlin::platform {
class GlobalShortcuts;
}

namespace quorlin::ui::settings {

// The recorder of one system-wide shortcut: shows the name's current combination, records a
// new one (its first combination counts) or clears it with its clear button, and stores it
// through GlobalShortcuts. A refused combination (see globalShortcutRefusal), or one the live
// grabs could not take (another program holds it), is reported through onMessage and the
// stored combination stays; the recorder shows it again. A stored change calls onMessage with
// an empty text.
//
// Threads: GUI thread only.
class GlobalShortcutRecorder : public QKeySequenceEdit {
    Q_OBJECT

public:
    // live: the grabs that hold the name's handler, to check that a new combination was taken;
    // null to store without that check.
    GlobalShortcutRecorder(platform::GlobalShortcutName name, platform::GlobalShortcuts *live,
                           std::function<void(const QString &)> onMessage, QWidget *parent = nullptr);

    const platform::GlobalShortcutName &name() const { return m_name; }
    // Shows the stored combination again.
    void reload();
    // What recording ends with: stores keys (empty: no shortcut) or refuses them.
    void apply(const QKeySequence &keys);

private:
    platform::GlobalShortcutName m_name;
    platform::GlobalShortcuts *m_live;
    std::function<void(const QString &)> m_onMessage;
    bool m_reloading = false;
};

} // namespace quorlin::ui::settings
