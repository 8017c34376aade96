#pragma once

#include <QWidget>

namespace quorlin::ui::sidebar {

// The update banner's "arrow.down.circle.fill" in the live accent.
//
// GUI thread only.
class UpdateBannerSymbol : public QWidget {
public:
    explicit UpdateBannerSymbol(QWidget *parent) : QWidget(parent) { setFixedSize(14, 16); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorlin::ui::sidebar
