#pragma once

#include <QAbstractButton>

namespace quorlin::ui::sidebar {

// The key inside the sidebar's filter field that opens the command palette.
//
// GUI thread only.
class SidebarPaletteKey : public QAbstractButton {
public:
    static constexpr qreal fontSize = 11;

    explicit SidebarPaletteKey(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorlin::ui::sidebar
