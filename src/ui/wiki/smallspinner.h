#pragma once

#include <QVariantAnimation>
#include <QWidget>

namespace quorlin::ui::wiki {

// The small indeterminate progress indicator of a busy button: an arc in a colour that turns
// while the spinner is visible.
//
// Threads: GUI thread only.
class SmallSpinner : public QWidget {
    Q_OBJECT

public:
    explicit SmallSpinner(QColor color, int side = 14, QWidget *parent = nullptr);

    bool isSpinning() const { return m_turn.state() == QAbstractAnimation::Running; }
    QSize sizeHint() const override { return QSize(m_side, m_side); }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    int m_side;
    QVariantAnimation m_turn;
};

} // namespace quorlin::ui::wiki
