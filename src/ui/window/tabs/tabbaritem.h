#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

class QAbstractButton;

namespace quorlin::ui::design {
class HoverTracker;
}

namespace quorlin::ui::window {

// One tab: 38 high (4 of it above the 34-point face), 180 wide unless its bar narrows it. The
// title is semibold and primary when active; the close slot (16 × 16) at the trailing edge shows
// its button only when the tab may close and is hovered or active, and the title never moves
// when it appears.
//
// GUI thread only.
class TabBarItem : public QWidget {
    Q_OBJECT

public:
    TabBarItem(const QString &title, bool isActive, bool canClose, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    bool isActive() const { return m_active; }
    bool isHovering() const;
    QAbstractButton *closeButton() const { return m_close; }
    // The rectangle the title is drawn in; it does not depend on the close button.
    QRect titleRect() const;
    // How the title is drawn: 13 points, semibold and primary when active, regular and secondary
    // otherwise.
    QFont titleFont() const;
    QColor titleColor() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    // A left press, before selected(): where a drag of the tab may start (global coordinates).
    void pressed(const QPointF &global);
    void selected();
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeClose();
    void refreshClose();

    QString m_title;
    bool m_active = false;
    bool m_canClose = false;
    design::HoverTracker *m_hover = nullptr;
    QAbstractButton *m_close = nullptr;
};

} // namespace quorlin::ui::window
