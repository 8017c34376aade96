#pragma once

#include <QAbstractButton>

namespace quorlin::ui::design {
class HoverTracker;
}

namespace quorlin::ui::library {

// One folder of the path bar: a plain text button with a rounded hover fill.
//
// Threads: GUI thread only.
class PathCrumb : public QAbstractButton {
public:
    explicit PathCrumb(const QString &name);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    design::HoverTracker *m_hover;
};

} // namespace quorlin::ui::library
