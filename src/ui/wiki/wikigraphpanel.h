#pragma once

#include "wiki/wikigraphscene.h"

#include <QColor>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;

namespace quorlin::ui::design {
class PaddedLabel;
class QuorlinButton;
} // namespace quorlin::ui::design

namespace quorlin::ui::wiki {

// The panel of the map's selected page: a dot in the page's colour, the title and the close
// button "닫기"; the summary (at most three lines, only when there is one); "메모 N개 · 이어진
// 위키 M개"; the first five neighbours, each a button with its title and "NN%" (tooltip
// "가까운 정도 NN%") that selects it; "외 N개" past five; and "위키 열기". 280 wide.
//
// Threads: GUI thread only.
class WikiGraphPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int panelWidth = 280;
    static constexpr int shownNeighbours = 5;

    struct Callbacks {
        std::function<void()> close;
        std::function<void(const QString &wikiId)> select;
        std::function<void(const storage::Wiki &)> open;
    };

    WikiGraphPanel(const storage::Wiki &wiki, QColor dotColor,
                   const QList<quorlin::wiki::WikiGraphScene::Neighbour> &neighbours,
                   Callbacks callbacks, QWidget *parent = nullptr);

    const QString &wikiId() const { return m_wikiId; }
    QAbstractButton *closeButton() const { return m_close; }
    design::PaddedLabel *countLabel() const { return m_count; }
    QList<QAbstractButton *> neighbourButtons() const { return m_neighbours; }
    design::PaddedLabel *moreLabel() const { return m_more; } // null with five or fewer
    design::QuorlinButton *openButton() const { return m_open; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_wikiId;
    QAbstractButton *m_close = nullptr;
    design::PaddedLabel *m_count = nullptr;
    QList<QAbstractButton *> m_neighbours;
    design::PaddedLabel *m_more = nullptr;
    design::QuorlinButton *m_open = nullptr;
};

} // namespace quorlin::ui::wiki
