#pragma once

#include <QWidget>

namespace quorlin::ui::wiki {

// The rounded, subtly filled box around the new wiki's name field.
//
// Threads: GUI thread only.
class NewWikiNameFieldBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorlin::ui::wiki
