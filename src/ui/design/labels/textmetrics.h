#pragma once

#include <QFont>
#include <QSizeF>
#include <QString>

namespace quorlin::ui::design {

// Sizes of a label set in one font, for the painted controls. An empty text still takes one
// line's height, so an empty label keeps its padded shape. GUI thread only.
namespace textmetrics {

// The text on one line: its advance and one line's height (more lines for explicit breaks).
QSizeF naturalSize(const QFont &font, const QString &text);
// The height of the text wrapped at word boundaries to `width`.
qreal wrappedHeight(const QFont &font, const QString &text, qreal width);
// The flags the controls draw wrapped text with.
int wrapFlags();

} // namespace textmetrics
} // namespace quorlin::ui::design
