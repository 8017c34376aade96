#pragma once

#include <QAbstractButton>
#include <QFont>

namespace quorlin::ui::editors {

// The paragraph menu's face: the current kind's name and a chevron on a framed fill. At least
// 76 wide where there is room, so the face keeps its width from one kind to the next; a narrow
// toolbar may take it down to its name and chevron, never past them.
//
// Threads: GUI thread only.
class ParagraphButton : public QAbstractButton {
public:
    explicit ParagraphButton(QWidget *parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static QFont labelFont();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int contentWidth() const;
};

} // namespace quorlin::ui::editors
