#pragma once

#include <QWidget>

namespace quorlin::ui::wiki {

// A wiki folder group's header background: rounded, tinted while a drag hovers over the group.
//
// Threads: GUI thread only.
class WikiFolderGroupHeader : public QWidget {
public:
    explicit WikiFolderGroupHeader(bool tinted) : m_tinted(tinted) {}

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_tinted;
};

} // namespace quorlin::ui::wiki
