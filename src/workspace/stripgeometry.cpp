#include "workspace/stripgeometry.h"

#include "workspace/panedroptarget.h"

#include <algorithm>
#include <cmath>

namespace quorlin::workspace {

namespace {

constexpr qreal barReach = 16; // how far above and below its bar a strip still takes a tab

} // namespace

std::optional<TabDropTarget> stripDropTarget(const QList<StripCandidate> &candidates,
                                             const QPointF &point)
{
    for (const StripCandidate &strip : candidates) {
        const QRectF bar = strip.bar.normalized().adjusted(0, -barReach, 0, barReach);
        // Half-open like the pane test, so a pixel row 16 below the bar's last row still counts.
        if (!PaneDropTarget::contains(bar, point))
            continue;
        const qreal localX = point.x() - strip.tabs.normalized().left();
        qsizetype index = 0;
        if (strip.count < 1) {
            index = 0;
        } else if (strip.tabWidth <= 0) {
            index = strip.count;
        } else {
            const qreal k = std::floor(localX / strip.tabWidth);
            const qreal rest = localX - strip.tabWidth * k;
            const qreal slot = rest > strip.tabWidth / 2 ? k + 1 : k;
            index = qsizetype(std::clamp(slot, qreal(0), qreal(strip.count)));
        }
        return TabDropTarget{strip.pane, index, QString(), localX};
    }
    return std::nullopt;
}

} // namespace quorlin::workspace
