#pragma once

#include "services/usagestats.h"
#include "ui/wiki/wikigraphpanel.h"
#include "wiki/wikigraphscene.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

class QToolButton;

namespace quorlin::ui::wiki {

// The relationship map of the wiki list: halos of linked groups, curved links and one disc per
// page with its label, painted in paintEvent and hit-tested by hand; the count capsule at the
// top left, the zoom capsule with its reset button at the bottom right, and the selected page's
// panel at the bottom left. Hovering focuses a page, a click selects or deselects it, a double
// click opens it (leaving the selection as it was), a drag of 4 points or more pans, the wheel
// zooms about the view's centre (0.05…3) and reset returns to 100 % and no offset.
//
// Threads: GUI thread only.
class WikiGraphView : public QWidget {
    Q_OBJECT

public:
    static constexpr double panThreshold = 4;
    static inline const QString resetTip = QStringLiteral("확대와 위치를 처음으로 되돌려요");

    // onOpen is called with a page to open; recordUsage counts "wiki_map" when shown outside
    // tests (empty: nothing).
    WikiGraphView(std::function<void(const storage::Wiki &)> onOpen, double inset = 56,
                  services::UsageRecorder recordUsage = {}, QWidget *parent = nullptr);

    // New pages and links; a selection no longer among the pages is dropped.
    void setGraph(const QList<storage::Wiki> &wikis, const QList<storage::WikiWikiLink> &links);

    const quorlin::wiki::WikiGraphScene &scene() const { return m_scene; }
    const quorlin::wiki::WikiGraphState &state() const { return m_state; }
    // Each page's point in the view now.
    QHash<QString, QPointF> positions() const;
    // The disc and label rectangle of the page, as hit-tested; empty for a page without a point.
    QRectF nodeRect(const QString &id) const;
    // The page under point, topmost first; none over the background.
    std::optional<QString> nodeAt(const QPointF &point) const;
    QColor nodeColor(const QString &id) const;
    QString tooltipText(const QString &id) const;

    void setSelected(const std::optional<QString> &id);
    void resetView();

    QToolButton *resetButton() const { return m_reset; }
    WikiGraphPanel *panel() const { return m_panel; } // null without a selection
    QRectF countCapsuleRect() const;
    QRectF zoomCapsuleRect() const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    struct NodeBox {
        QRectF disc;
        QRectF label; // empty without a label
        QRectF bounds;
    };
    NodeBox nodeBox(const QString &id, const QPointF &point) const;
    double appearProgress(const QString &id) const; // 0…1 per node
    double canvasOpacity() const;
    void setHovered(const std::optional<QString> &id);
    void rebuildPanel();
    void placeOverlays();
    QFont labelFont(bool emphasised) const;

    std::function<void(const storage::Wiki &)> m_onOpen;
    double m_inset;
    services::UsageRecorder m_recordUsage;
    quorlin::wiki::WikiGraphScene m_scene{{}, {}};
    quorlin::wiki::WikiGraphState m_state;
    QPointF m_pressAt;
    bool m_pressed = false;
    std::optional<QString> m_selectionBeforeClick;
    bool m_appeared = false;
    QVariantAnimation m_appear;
    QVariantAnimation m_resetAnimation;
    QToolButton *m_reset = nullptr;
    QPointer<WikiGraphPanel> m_panel;
};

} // namespace quorlin::ui::wiki
