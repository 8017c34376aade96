#pragma once

#include <QWidget>

namespace quorlin::ui::chat {

// The home page's input card: a rounded rectangle, and the dashed outline while files hover
// over it. It reads the page's drop state, which outlives it.
//
// Threads: GUI thread only.
class HomeInputCard : public QWidget {
public:
    explicit HomeInputCard(const bool &dropTarget);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const bool &m_dropTarget;
};

} // namespace quorlin::ui::chat
