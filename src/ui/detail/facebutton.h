#pragma once

#include <QAbstractButton>

namespace quorlin::ui::design {
class HoverTracker;
}

namespace quorlin::ui::detail {

// A button whose face is its children; hover fills it.
//
// Threads: GUI thread only.
class FaceButton : public QAbstractButton {
public:
    FaceButton();
    // Lets the clicks through the children to the button; call once they are all added.
    void finish();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    design::HoverTracker *m_hover;
};

} // namespace quorlin::ui::detail
