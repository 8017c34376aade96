#pragma once

#include <QWidget>

namespace quorlin::ui::wiki {

// The rounded, outlined card behind the new folder dialog's pick list.
//
// Threads: GUI thread only.
class NewWikiFolderPickFrame : public QWidget {
public:
    explicit NewWikiFolderPickFrame(QWidget *parent = nullptr) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorlin::ui::wiki
