#pragma once

#include <QString>
#include <QWidget>

namespace quorlin::ui::window {

// The dragged tab's stand-in: the label in the middle of its transparent room, with a soft
// shadow falling into the room. A frameless tool-tip window that takes no input or focus.
//
// Threads: GUI thread only.
class TabGhostPanel : public QWidget {
public:
    TabGhostPanel(const QString &title, int width);

    void setLabel(const QString &title, int width);
    QString title() const { return m_title; }
    int labelWidth() const { return m_width; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    int m_width = 0;
};

} // namespace quorlin::ui::window
