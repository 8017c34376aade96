#pragma once

#include <QWidget>

namespace quorlin::ui::design {
class PaddedLabel;
}

namespace quorlin::ui::library {

// A memo row's wiki chip: the books symbol and the title on the chip fill.
//
// Threads: GUI thread only.
class WikiChip : public QWidget {
public:
    explicit WikiChip(const QString &title);
    design::PaddedLabel *label = nullptr;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorlin::ui::library
