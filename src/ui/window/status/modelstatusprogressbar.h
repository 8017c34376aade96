#pragma once

#include <QWidget>

namespace quorlin::ui::window {

// The determinate bar of the model status popover, as wide as the popover's content and
// painted by ModelStatusDetail::paintProgress.
//
// Threads: GUI thread only.
class ModelStatusProgressBar : public QWidget {
public:
    explicit ModelStatusProgressBar(QWidget *parent);

    // fraction: 0…1 of the track filled.
    void setFraction(qreal fraction);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_fraction = 0;
};

} // namespace quorlin::ui::window
