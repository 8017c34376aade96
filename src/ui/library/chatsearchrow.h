#pragma once

#include "ui/library/listbuttonrow.h"

namespace quorlin::ui::design {
class PaddedLabel;
} // namespace quorlin::ui::design

namespace quorlin::ui::library {

// "‘search’ 로 대화하기" on the raised surface; 6 points of space below it.
//
// Threads: GUI thread only.
class ChatSearchRow : public ListButtonRow {
    Q_OBJECT

public:
    explicit ChatSearchRow(const QString &appliedSearch, QWidget *parent = nullptr);
    design::PaddedLabel *label() const { return m_label; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    design::PaddedLabel *m_label = nullptr;
};

} // namespace quorlin::ui::library
