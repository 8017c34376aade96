#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

namespace quorlin::ui::design {
class QuorlinButton;
class QuorlinToast;
} // namespace quorlin::ui::design

namespace quorlin::ui::window {

// The notice, at a start, of the files the last quit stopped before they were stored: the
// failure toast naming them (importmessages::stoppedAtQuitNotice) beside a solid "확인" button,
// over the top centre of the window's panes, just below their tab strip. The status toast and
// the undo notice show at the bottom, so neither covers it, and a toast shown meanwhile never
// replaces it: it stays until "확인" is pressed, then goes (deleted later).
//
// The files stay kept (capture::FileImporter::notImportedAtQuit) until the notice has first been
// drawn, and are forgotten then: a start that ends before its first frame names them again at
// the next one.
//
// A child of the window, kept in place as the window and the panes resize. GUI thread only.
class ImportStoppedNotice : public QWidget {
    Q_OBJECT

public:
    static const QString dismissText; // "확인"
    static constexpr int spacing = 10;
    // Below the tab strip, and at least this far from the panes' sides.
    static constexpr int margin = 12;
    static constexpr int maximumWidth = 560;

    // paths: the files as kept; panes: the part of window the notice sits over.
    ImportStoppedNotice(const QStringList &paths, QWidget *window, QWidget *panes);

    const QStringList &paths() const { return m_paths; }
    design::QuorlinToast *toast() const { return m_toast; }
    design::QuorlinButton *dismissButton() const { return m_dismiss; }
    // Where it rests, in the window's coordinates.
    QRect restingGeometry() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void dismiss();

    QStringList m_paths;
    QPointer<QWidget> m_panes;
    design::QuorlinToast *m_toast = nullptr;
    design::QuorlinButton *m_dismiss = nullptr;
};

} // namespace quorlin::ui::window
