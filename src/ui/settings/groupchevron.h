#pragma once

#include <QWidget>

namespace quorlin::ui::settings {

// A shortcut group's "chevron.right", turned a quarter down while its group is expanded.
//
// Threads: GUI thread only.
class GroupChevron : public QWidget {
public:
    explicit GroupChevron(QWidget *parent);
    bool turned = true;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorlin::ui::settings
