#pragma once

#include <QVariantAnimation>
#include <QWidget>

namespace quorlin::ui::library {

// A small arc turning once a second, in the tertiary text colour.
//
// Threads: GUI thread only.
class Spinner : public QWidget {
public:
    explicit Spinner(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVariantAnimation m_turn;
};

} // namespace quorlin::ui::library
