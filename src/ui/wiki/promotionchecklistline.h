#pragma once

#include <QWidget>

class QCheckBox;

namespace quorlin::ui::wiki {

// A line of the promotion sheet's checklist: a click anywhere on it (the icon and title are the
// checkbox's label) toggles its checkbox.
//
// Threads: GUI thread only.
class PromotionChecklistLine : public QWidget {
public:
    // check is not owned and must outlive the line (it sits inside it).
    explicit PromotionChecklistLine(QCheckBox *check) : m_check(check) {}

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QCheckBox *m_check;
};

} // namespace quorlin::ui::wiki
