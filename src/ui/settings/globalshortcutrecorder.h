#pragma once

#include "platform/shortcutnames.h"
#include "ui/settings/globalshortcutrules.h"

#include <QKeySequenceEdit>
#include <QList>
#include <QPointer>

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
// Recording: the first key pressed starts it and it ends a moment after the keys are let go, or
// when the focus leaves. Only the clear button (or clear()) removes the shortcut: a recording
// that ends with modifiers alone, or that Escape cancels, keeps the stored combination and shows
// it again.
//
// While the recorder has the focus, the live grabs are paused: the program's own global
// combinations then reach the recorder (and are refused as taken) instead of running their
// handlers. They come back when the focus leaves or the recorder goes.
//
// Threads: GUI thread only.
class GlobalShortcutRecorder : public QKeySequenceEdit {
    Q_OBJECT

public:
    // live: the grabs that hold the name's handler, to check that a new combination was taken;
    // null to store without that check. windowCommands: the combinations the program's own
    // commands use, which the name may not take.
    GlobalShortcutRecorder(platform::GlobalShortcutName name, platform::GlobalShortcuts *live,
                           QList<WindowCommandKeys> windowCommands,
                           std::function<void(const QString &)> onMessage, QWidget *parent = nullptr);
    ~GlobalShortcutRecorder() override;

    const platform::GlobalShortcutName &name() const { return m_name; }
    // Shows the stored combination again; ends a recording under way.
    void reload();
    // What recording ends with: stores keys (empty: no shortcut) or refuses them.
    void apply(const QKeySequence &keys);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // Draws the clear button's cross in the scheme's tertiary text colour.
    void tintClearButton();

    // Runs a key or timer handler of QKeySequenceEdit. The empty sequence those show when a
    // recording starts, and end with when only modifiers were pressed, is no choice of the
    // user's and must not reach the stored shortcut.
    template <typename Handler>
    void recording(Handler handler);
    void finishRecording();
    void pauseLiveGrabs(bool paused);

    platform::GlobalShortcutName m_name;
    QPointer<platform::GlobalShortcuts> m_live;
    bool m_pausing = false; // this recorder holds one pause of m_live
    QList<WindowCommandKeys> m_windowCommands;
    std::function<void(const QString &)> m_onMessage;
    bool m_reloading = false;
    bool m_recording = false;
};

} // namespace quorlin::ui::settings
