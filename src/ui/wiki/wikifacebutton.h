#pragma once

#include <QAbstractButton>

namespace quorlin::ui::design {
class HoverTracker;
}

namespace quorlin::ui::wiki {

// A wiki page button whose face is its children (symbol and texts); the whole area takes the
// click. It may be outlined, and may be filled while the pointer is over it.
//
// Threads: GUI thread only.
class WikiFaceButton : public QAbstractButton {
public:
    struct Look {
        bool outline = false;
        bool hoverFill = false;
    };

    explicit WikiFaceButton(Look look);
    // Lets the clicks through the children to the button; call once they are all added.
    void finish();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look m_look;
    design::HoverTracker *m_hover;
};

} // namespace quorlin::ui::wiki
