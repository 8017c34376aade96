#pragma once

#include <QWidget>

namespace quorlin::ui::captureui {

// A 2-point bar beside the quote in the accent outline tint.
//
// Threads: GUI thread only.
class QuoteBar : public QWidget {
public:
    QuoteBar();

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorlin::ui::captureui
