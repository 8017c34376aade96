#pragma once

#include <QColor>
#include <QObject>

#include <functional>

class QLabel;

namespace quorlin::ui::design {

// Holds a label's text colour and puts it on the label whenever asked, and again whenever the
// accent or the colour scheme changes. The label owns it.
//
// Threads: GUI thread only.
class TextColorFollower : public QObject {
public:
    TextColorFollower(QLabel *label, std::function<QColor()> color);
    void apply();

    // The follower label holds; null when it has none.
    static TextColorFollower *of(QLabel *label);

private:
    QLabel *m_label;
    std::function<QColor()> m_color;
};

} // namespace quorlin::ui::design
