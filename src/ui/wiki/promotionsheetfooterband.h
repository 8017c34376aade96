#pragma once

#include <QWidget>

namespace quorlin::ui::wiki {

// The promotion sheet footer's band: the raised surface, its lower corners rounded like the
// sheet's.
//
// Threads: GUI thread only.
class PromotionSheetFooterBand : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorlin::ui::wiki
