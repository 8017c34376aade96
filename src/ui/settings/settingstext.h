#pragma once

#include "ui/design/labels/paddedlabel.h"

namespace quorlin::ui::settings {

// A plain text of the settings screens in a theme colour, redrawn when the scheme changes: one
// line (elided) or wrapping, with `inset` points on both sides.
design::PaddedLabel *settingsText(const QString &text, qreal points, QFont::Weight weight,
                                  design::AdaptiveColor color, QWidget *parent, qreal tracking = 0,
                                  bool wraps = false, qreal inset = 0);

} // namespace quorlin::ui::settings
