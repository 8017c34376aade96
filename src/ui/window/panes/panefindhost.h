#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace quorlin::ui::palette {
class PaneFind;
class PaneFindBar;
class PaneFindCommands;
} // namespace quorlin::ui::palette

namespace quorlin::ui::window {

class RoutedContent;

// Find in one pane: the pane's PaneFind over the text views that carry the pane's find scope (set
// once on the pane's content, so every screen's text views inherit it), its
// find bar at the top trailing corner of the content (8 below the top, 14 from the trailing
// edge, shown while the find is visible, with the screen moved down below it meanwhile), and the receiver of the find commands
// (platform::AppCommands::find) that acts only while receives() says so. Another screen in the pane closes the bar and its highlights. On the memo
// library, show and useSelection focus the library's own search field instead.
//
// GUI thread only.
class PaneFindHost : public QObject {
    Q_OBJECT

public:
    static constexpr int barTop = 8;

    // pane: the pane view (the bar's parent); content: the pane's routed content; receives: may
    // this pane act on a find command now.
    PaneFindHost(QWidget *pane, RoutedContent *content, std::function<bool()> receives);
    ~PaneFindHost() override;

    palette::PaneFind &find() const { return *m_find; }
    palette::PaneFindBar *bar() const { return m_bar; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeBar();
    void focusListSearch();

    QPointer<QWidget> m_pane;
    QPointer<RoutedContent> m_content;
    palette::PaneFind *m_find = nullptr; // child
    palette::PaneFindBar *m_bar = nullptr;
    std::unique_ptr<palette::PaneFindCommands> m_commands;
};

} // namespace quorlin::ui::window
