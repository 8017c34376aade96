/*
 * Paints a dot near the top of a strip 7 wide and, if another row follows, a thin line from the
 * dot to the widget's bottom edge.
 */
#include "ui/design/revision/revisiontimelinemarker.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/painted/paintshapes.h"
#include "ui/design/theme/themedwidgets.h"

#include <QPainter>

namespace quorlin::ui::design {

RevisionTimelineMarker::RevisionTimelineMarker(bool isCurrent, bool hasNext) : m_current(isCurrent), m_hasNext(hasNext)
{
    setFixedWidth(7);
    followTheme(this);
}

void RevisionTimelineMarker::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    fillEllipse(painter, QRectF(0, 5, 7, 7),
                m_current ? AppTheme::accent().toColor() : AppTheme::textTertiary.current());
    // The dot ends at 5 + 7 = 12, where the line starts.
    if (m_hasNext)
        painter.fillRect(QRectF(3, 12, 1, height() - 12), AppTheme::hairline.current());
}

} // namespace quorlin::ui::design
