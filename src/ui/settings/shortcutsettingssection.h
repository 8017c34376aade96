#pragma once

#include "ui/settings/globalshortcutrules.h"

#include <QList>
#include <QWidget>

namespace quorlin::platform {
class GlobalShortcuts;
}
namespace quorlin::ui::design {
class PaddedLabel;
class QuorlinButton;
class QuorlinSettingsSection;
} // namespace quorlin::ui::design

namespace quorlin::ui::settings {

class GlobalShortcutRecorder;

// The page of the system-wide shortcuts: a recorder each for "스크린샷", "빠른 메모" and
// "Quorlin 창 열기", and "기본값 복원", which returns all three to their defaults (the last to
// none) and shows them again. Below the card a message line tells why a combination was
// refused. Without an X11 display no shortcut can work: the recorders are disabled and the
// message says so.
//
// Threads: GUI thread only.
class ShortcutSettingsSection : public QWidget {
    Q_OBJECT

public:
    static const QString resetText;
    static QString resetCaption();

    // live: the grabs holding the shortcuts' handlers (see GlobalShortcutRecorder); available:
    // whether global shortcuts can work on this display; menuCommands: the combinations of the
    // menu bar's commands, which no global shortcut may take (nor those of the in-window
    // shortcut catalogue).
    ShortcutSettingsSection(platform::GlobalShortcuts *live, bool available,
                            const QList<WindowCommandKeys> &menuCommands = {}, QWidget *parent = nullptr);

    // Whether the program runs on a display where key grabs work (X11).
    static bool displayAllowsGrabs();

    design::QuorlinSettingsSection *section() const { return m_section; }
    const QList<GlobalShortcutRecorder *> &recorders() const { return m_recorders; }
    design::QuorlinButton *resetButton() const { return m_reset; }
    // The refusal or unavailability message; hidden while empty.
    design::PaddedLabel *messageLabel() const { return m_message; }
    int revision() const { return m_revision; }

private:
    void showMessage(const QString &message);

    design::QuorlinSettingsSection *m_section = nullptr;
    QList<GlobalShortcutRecorder *> m_recorders;
    design::QuorlinButton *m_reset = nullptr;
    design::PaddedLabel *m_message = nullptr;
    int m_revision = 0;
};

} // namespace quorlin::ui::settings
