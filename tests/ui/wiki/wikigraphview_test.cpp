/*
 * Sends mouse and wheel events to the wiki graph and reads the outcome from its state: selection,
 * hover, pan and zoom. view() builds the graph into m_view, and centreOf() and send() work on that
 * object, so a test calls view() or workedExample() first. Node positions are asked from the graph
 * and not written into the tests, so clicks hit wherever the layout puts a page. Opened pages are
 * collected by id, and the side panel is checked through its own buttons and labels.
 */
#include "ui/wiki/wikigraphview.h"

#include "ui/design/controlsfixture.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/wiki/wikigraphpanel.h"

#include <QAbstractButton>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include "wiki/graphpages.h"

#include <gtest/gtest.h>

namespace quorlin::ui::wiki {
namespace {

using storage::Wiki;
using storage::WikiWikiLink;

// The default of two members is the number that appears in the tooltip test.
Wiki page(const char *id, qint64 members = 2)
{
    return quorlin::test::graphPage(id, members);
}

// Without a weight the link says nothing about how close the two pages are.
WikiWikiLink link(const char *from, const char *to, std::optional<double> weight = std::nullopt)
{
    return quorlin::test::graphLink(from, to, weight);
}

class WikiGraphViewTest : public design::test::ControlsFixture {
protected:
    // Replaces any earlier graph, so a reference from a previous call must not be used after this.
    // Events are processed before returning, so the size and layout are settled when a test asks
    // for node positions.
    WikiGraphView &view(const QList<Wiki> &wikis, const QList<WikiWikiLink> &links)
    {
        m_view = std::make_unique<WikiGraphView>([this](const Wiki &wiki) { opened.append(wiki.id); });
        m_view->setGraph(wikis, links);
        m_view->resize(640, 420);
        m_view->show();
        QCoreApplication::processEvents();
        return *m_view;
    }

    // Pages a–e with links a–b and c–d.
    WikiGraphView &workedExample()
    {
        return view({page("a"), page("b"), page("c"), page("d"), page("e")}, {link("a", "b"), link("c", "d")});
    }

    QPoint centreOf(const QString &id) const { return m_view->nodeRect(id).center().toPoint(); }

    // In Qt a move event names no button as its cause, while buttons tells which are held down.
    // The default therefore makes a move a drag; a hover and a release pass NoButton.
    void send(QEvent::Type type, QPoint at, Qt::MouseButtons buttons = Qt::LeftButton)
    {
        QMouseEvent event(type, QPointF(at), m_view->mapToGlobal(QPointF(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(m_view.get(), &event);
    }

    std::unique_ptr<WikiGraphView> m_view;
    QStringList opened;
};

TEST_F(WikiGraphViewTest, ClicksSelectAndToggleAndADoubleClickOpensWithoutSelecting)
{
    WikiGraphView &graph = workedExample();
    QTest::mouseClick(&graph, Qt::LeftButton, {}, centreOf("a"));
    EXPECT_EQ(graph.state().selectedId, QString("a"));
    ASSERT_TRUE(graph.panel());
    EXPECT_EQ(graph.panel()->wikiId(), QString("a"));
    // Clicking another page moves the selection there directly.
    QTest::mouseClick(&graph, Qt::LeftButton, {}, centreOf("c"));
    EXPECT_EQ(graph.state().selectedId, QString("c"));
    // A second click on the selected page clears the selection.
    QTest::mouseClick(&graph, Qt::LeftButton, {}, centreOf("c"));
    EXPECT_EQ(graph.state().selectedId, std::nullopt);
    QTest::mouseClick(&graph, Qt::LeftButton, {}, centreOf("a"));
    // A point at the left edge, away from the nodes: a click on empty ground clears the selection
    // too.
    QTest::mouseClick(&graph, Qt::LeftButton, {}, QPoint(2, graph.height() / 2));
    EXPECT_EQ(graph.state().selectedId, std::nullopt);

    // Double-clicking e opens it; the selection stays what it was (none).
    send(QEvent::MouseButtonPress, centreOf("e"));
    send(QEvent::MouseButtonRelease, centreOf("e"), Qt::NoButton);
    // This is the order in which Qt delivers a double click: press, release, double click,
    // release. The first pair alone is an ordinary click that would select e, so the double click
    // has to leave the selection as it was before.
    send(QEvent::MouseButtonDblClick, centreOf("e"));
    send(QEvent::MouseButtonRelease, centreOf("e"), Qt::NoButton);
    EXPECT_EQ(opened, QStringList{"e"});
    EXPECT_EQ(graph.state().selectedId, std::nullopt);
    EXPECT_EQ(graph.tooltipText("e"), QString::fromUtf8("위키 e · 메모 2개 · 두 번 누르면 열려요"));

    // Hover focuses; leaving clears it.
    send(QEvent::MouseMove, centreOf("a"), Qt::NoButton);
    EXPECT_EQ(graph.state().hoveredId, QString("a"));
    send(QEvent::MouseMove, QPoint(2, 2), Qt::NoButton);
    EXPECT_EQ(graph.state().hoveredId, std::nullopt);
}

TEST_F(WikiGraphViewTest, DragPansFromFourPointsAndResetReturnsToTheStart)
{
    WikiGraphView &graph = workedExample();
    const QPoint start(20, 20);
    send(QEvent::MouseButtonPress, start);
    // Three points are below the drag threshold, so the graph does not move yet.
    send(QEvent::MouseMove, start + QPoint(3, 0));
    EXPECT_FALSE(graph.state().isPanning);
    send(QEvent::MouseMove, start + QPoint(30, 10));
    EXPECT_TRUE(graph.state().isPanning);
    // The offset is measured from the point of the press. The first three points are not lost once
    // the threshold is passed.
    EXPECT_EQ(graph.state().pan, QPointF(30, 10));
    send(QEvent::MouseButtonRelease, start + QPoint(30, 10), Qt::NoButton);
    EXPECT_FALSE(graph.state().isPanning);
    // Releasing turns the running offset into the committed one, from which the next drag starts.
    EXPECT_EQ(graph.state().committedPan, QPointF(30, 10));
    EXPECT_EQ(graph.state().selectedId, std::nullopt); // a drag is no click

    // A drag that starts on a node moves the graph too, from the committed offset.
    send(QEvent::MouseButtonPress, centreOf("a"));
    // The new drag adds to the committed offset: (30, 10) plus 20 downwards gives (30, 30).
    send(QEvent::MouseMove, centreOf("a") + QPoint(0, 20));
    send(QEvent::MouseButtonRelease, centreOf("a"), Qt::NoButton);
    EXPECT_EQ(graph.state().committedPan, QPointF(30, 30));

    // One notch of an ordinary wheel: an angle delta of 120 and no pixel delta, which takes the
    // zoom from 1 to 1.3.
    QWheelEvent wheel(QPointF(100, 100), graph.mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&graph, &wheel);
    EXPECT_NEAR(graph.state().zoom, 1.3, 1e-9);
    graph.resetButton()->click();
    EXPECT_EQ(graph.state().zoom, 1);
    EXPECT_EQ(graph.state().pan, QPointF());
    EXPECT_EQ(graph.state().committedPan, QPointF());
    EXPECT_EQ(graph.resetButton()->toolTip(), QString::fromUtf8("확대와 위치를 처음으로 되돌려요"));
}

TEST_F(WikiGraphViewTest, WheelEventsZoomWithinTheirLimits)
{
    WikiGraphView &graph = workedExample();
    const struct {
        QPoint pixel;
        QPoint angle;
        int times;
        double zoom;
    } cases[] = {
        {{0, 0}, {0, 120}, 1, 1.3},
        {{0, 40}, {0, 120}, 1, 1.1},
        {{0, 0}, {0, 120}, 20, 3},
        {{0, 0}, {0, -120}, 40, 0.05},
    };
    for (const auto &c : cases) {
        // Each case starts from a zoom of 1. The last one is not reset, so the check after the
        // loop sees the graph at 0.05.
        graph.resetView();
        for (int i = 0; i < c.times; ++i) {
            QWheelEvent wheel(QPointF(50, 50), graph.mapToGlobal(QPointF(50, 50)), c.pixel, c.angle,
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&graph, &wheel);
        }
        EXPECT_NEAR(graph.state().zoom, c.zoom, 1e-9) << c.angle.y() << " x" << c.times;
    }
    // At 5 % every node is 3 points across and still hit-testable.
    EXPECT_NEAR(graph.nodeRect("e").width(), 3, 1e-9);
}

TEST_F(WikiGraphViewTest, ThePanelListsFiveNeighboursAndActs)
{
    QList<Wiki> pages{page("s", 4)};
    QList<WikiWikiLink> links;
    // The weights fall in steps of 0.05, from 0.85 for n1 to 0.60 for n6, and n7 has none. So n1
    // comes first in the panel, with 85%.
    for (int i = 1; i <= 7; ++i) {
        const QByteArray id = "n" + QByteArray::number(i);
        pages.append(page(id.constData()));
        links.append(link("s", id.constData(), i == 7 ? std::nullopt : std::optional(0.9 - i * 0.05)));
    }
    WikiGraphView &graph = view(pages, links);
    graph.setSelected(QStringLiteral("s"));
    WikiGraphPanel *panel = graph.panel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->countLabel()->text(), QString::fromUtf8("메모 4개 · 이어진 위키 7개"));
    // Five of the seven neighbours get a button, and the remaining two are summed up in the label
    // below them.
    ASSERT_EQ(panel->neighbourButtons().size(), 5);
    EXPECT_EQ(panel->neighbourButtons().first()->toolTip(), QString::fromUtf8("가까운 정도 85%"));
    ASSERT_TRUE(panel->moreLabel());
    EXPECT_EQ(panel->moreLabel()->text(), QString::fromUtf8("외 2개"));
    EXPECT_EQ(panel->closeButton()->accessibleName(), QString::fromUtf8("닫기"));
    // The panel keeps a margin of at least 12 points from the graph's lower edge.
    EXPECT_LE(panel->geometry().bottom(), graph.height() - 12);

    panel->openButton()->click();
    EXPECT_EQ(opened, QStringList{"s"});
    // Choosing a neighbour moves the selection to it. From here on the panel is asked from the
    // graph again, because the earlier pointer may belong to a panel that is gone.
    panel->neighbourButtons().first()->click();
    EXPECT_EQ(graph.state().selectedId, QString("n1"));
    // Widgets released with deleteLater() are not destroyed until their event is delivered, so it
    // is sent explicitly here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    graph.panel()->closeButton()->click();
    EXPECT_EQ(graph.state().selectedId, std::nullopt);

    // A filter that drops the selected page closes the panel.
    graph.setSelected(QStringLiteral("n2"));
    // Keeps just s and n1, so the selected n2 is gone while the links still name the dropped
    // pages.
    graph.setGraph(pages.mid(0, 2), links);
    EXPECT_EQ(graph.state().selectedId, std::nullopt);
    EXPECT_EQ(graph.panel(), nullptr);
}

TEST_F(WikiGraphViewTest, NoPagesDanglingLinksAndZeroSizeDrawWithoutCrashing)
{
    // A link between two ids that are not among the pages must not upset the drawing.
    WikiGraphView &graph = view({}, {link("a", "gone")});
    EXPECT_FALSE(graph.grab().isNull());
    graph.setGraph({page("a")}, {link("a", "gone")});
    // The link counts towards a's degree although its other end is not in the graph.
    EXPECT_EQ(graph.scene().degree("a"), 1);
    // With no area, drawing and clicking still have to work without dividing by the size or
    // missing a node.
    graph.resize(0, 0);
    graph.grab();
    QTest::mouseClick(&graph, Qt::LeftButton, {}, QPoint(0, 0));
    // Once there is room again, the single page lies in the middle: 300 by 200 puts it at (150,
    // 100).
    graph.resize(300, 200);
    EXPECT_EQ(graph.nodeAt(QPointF(150, 100)).value_or(QString()), QString("a"));
}

} // namespace
} // namespace quorlin::ui::wiki
