#pragma once

#include <QAbstractButton>

namespace quorlin::ui::wiki {

// A promotion memo row's remove button: "xmark" at 10 points in the tertiary colour, centred in
// a 20 × 20 frame that takes the clicks as a whole.
//
// Threads: GUI thread only.
class PromotionMemoRemoveButton : public QAbstractButton {
public:
    PromotionMemoRemoveButton();

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorlin::ui::wiki
