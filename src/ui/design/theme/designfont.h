#pragma once

#include <QFont>

namespace quorlin::ui::design {

// The system (application) font at a size in points, where one point is one logical pixel as
// on the platform the controls were drawn for, with a weight token. GUI thread only.
QFont designFont(qreal points, QFont::Weight weight = QFont::Normal);

} // namespace quorlin::ui::design
