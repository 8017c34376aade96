#include "ui/settings/settingstext.h"

namespace quorlin::ui::settings {

design::PaddedLabel *settingsText(const QString &text, qreal points, QFont::Weight weight,
                                  design::AdaptiveColor color, QWidget *parent, qreal tracking, bool wraps,
                                  qreal inset)
{
    design::PaddedLabel::Look look = design::PaddedLabel::oneLine(points, weight, color, tracking);
    look.singleLine = !wraps;
    look.padding = QSizeF(inset, 0);
    return new design::PaddedLabel(text, look, parent);
}

} // namespace quorlin::ui::settings
