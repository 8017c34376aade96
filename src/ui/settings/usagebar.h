#pragma once

#include <QWidget>

namespace quorlin::ui::settings {

// The 4-point bar under a usage line: the subtle track and, from the leading end, the used part.
//
// Threads: GUI thread only.
class UsageBar : public QWidget {
public:
    UsageBar(double fraction, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    double m_fraction;
};

} // namespace quorlin::ui::settings
