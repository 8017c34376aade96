#pragma once

#include <QStringList>
#include <QWidget>

namespace quorlin::ui::design {
class QuorlinButton;
class QuorlinToast;
} // namespace quorlin::ui::design

namespace quorlin::ui::window {

// The notice, at a start, of the files the last quit stopped before they were stored: the
// failure toast naming them (importmessages::stoppedAtQuitNotice) beside a solid "확인" button,
// centred at the top of the panes' column, above their tab strips, which move down while it
// shows: it covers nothing of the screens. The status toast and the undo notice show at the
// bottom, so neither covers it, and a toast shown meanwhile never replaces it: it stays until
// "확인" is pressed, then goes (deleted later).
//
// The files stay kept (capture::FileImporter::notImportedAtQuit) until the notice has first been
// drawn, and are forgotten then: a start that ends before its first frame names them again at
// the next one.
//
// A child of the panes, in their layout. GUI thread only.
class ImportStoppedNotice : public QWidget {
    Q_OBJECT

public:
    static const QString dismissText; // "확인"
    static constexpr int spacing = 10;
    // Around the notice: from the panes' sides and top, and above the tab strips.
    static constexpr int margin = 12;
    static constexpr int maximumWidth = 560;

    // paths: the files as kept; panes: the part of window whose column (a QBoxLayout) the notice
    // heads; without one it is a plain child of window.
    ImportStoppedNotice(const QStringList &paths, QWidget *window, QWidget *panes);

    const QStringList &paths() const { return m_paths; }
    design::QuorlinToast *toast() const { return m_toast; }
    design::QuorlinButton *dismissButton() const { return m_dismiss; }

private:
    void dismiss();

    QStringList m_paths;
    design::QuorlinToast *m_toast = nullptr;
    design::QuorlinButton *m_dismiss = nullptr;
};

} // namespace quorlin::ui::window
