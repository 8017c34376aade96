#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractAnimation;

namespace quorlin::app {
class UndoableDeletion;
}
namespace quorlin::ui::design {
class QuorlinButton;
class QuorlinToast;
} // namespace quorlin::ui::design

namespace quorlin::ui::window {

// The notice of a pending deletion at the bottom centre of a window: the success toast with the
// deletion's message beside a solid "되돌리기" button (12.5 pt) that undoes it, 10 apart and 20
// from the window's bottom edge. Shown only while a deletion is pending and the window receives
// (isReceiving); it slides up from the bottom edge and fades in (0.2 s, ease-out) whenever the
// message appears or changes, and slides out when it goes.
//
// A child of the window, kept at the bottom centre as the window resizes and stacked right above
// slot (the window's place for it among its overlays; slot itself takes no clicks). GUI thread
// only.
class UndoNotice : public QWidget {
    Q_OBJECT

public:
    static const QString undoText;
    static constexpr int spacing = 10;
    static constexpr int bottomDistance = 20;

    UndoNotice(app::UndoableDeletion &deletions, std::function<bool()> isReceiving,
               QWidget *window, QWidget *slot);

    // Re-reads the deletion's message and whether the window receives.
    void refresh();

    // The parts, for the tests; null while nothing is shown.
    design::QuorlinToast *toast() const { return m_toast; }
    design::QuorlinButton *undoButton() const { return m_undo; }
    // Where the notice rests while shown, in the window's coordinates.
    QRect restingGeometry() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void slide(bool in);

    app::UndoableDeletion &m_deletions;
    std::function<bool()> m_isReceiving;
    QPointer<QWidget> m_slot;
    QString m_shownMessage;
    design::QuorlinToast *m_toast = nullptr;
    design::QuorlinButton *m_undo = nullptr;
    QPointer<QAbstractAnimation> m_slide;
};

} // namespace quorlin::ui::window
