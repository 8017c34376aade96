#pragma once

#include <QAbstractButton>

namespace quorlin::ui::design {

// The search field's clear button: a tertiary cross with no chrome of its own, side × side.
//
// Threads: GUI thread only.
class SearchClearButton : public QAbstractButton {
public:
    static constexpr qreal side = 12;

    explicit SearchClearButton(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorlin::ui::design
