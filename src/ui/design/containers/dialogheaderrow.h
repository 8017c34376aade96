#pragma once

#include <QWidget>

#include <functional>

namespace quorlin::ui::design {

// The header row: the handle of the window drag. Its children take no mouse input, so a press
// anywhere on it (title and keycap included) lands here.
//
// Threads: GUI thread only.
class DialogHeaderRow : public QWidget {
public:
    DialogHeaderRow(std::function<void()> onPress, QWidget *parent);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    std::function<void()> m_onPress;
};

} // namespace quorlin::ui::design
