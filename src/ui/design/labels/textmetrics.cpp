#include "ui/design/labels/textmetrics.h"

#include <QFontMetricsF>
#include <QRectF>

#include <algorithm>
#include <cmath>

namespace quorlin::ui::design::textmetrics {

int wrapFlags()
{
    return Qt::TextWordWrap;
}

QSizeF naturalSize(const QFont &font, const QString &text)
{
    const QFontMetricsF metrics(font);
    // An empty text is measured as one space, so it has the height a line of text has.
    const QString measured = text.isEmpty() ? QStringLiteral(" ") : text;
    const QRectF bounds =
        metrics.boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::TextExpandTabs, measured);
    // Round up so the text never lands one pixel short of its own width and wraps.
    return {text.isEmpty() ? 0 : std::ceil(bounds.width()), bounds.height()};
}

qreal wrappedHeight(const QFont &font, const QString &text, qreal width)
{
    const QFontMetricsF metrics(font);
    const QString measured = text.isEmpty() ? QStringLiteral(" ") : text;
    return metrics.boundingRect(QRectF(0, 0, std::max<qreal>(1, width), 1e6), wrapFlags(),
                                measured)
        .height();
}

} // namespace quorlin::ui::design::textmetrics
