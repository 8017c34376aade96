#pragma once

#include "ui/design/theme/themecolor.h"

#include <QList>
#include <QWidget>

#include <functional>

namespace quorlin::ui::design {
class DotView;
class QuorlinSettingsSection;
class SpacedText;
} // namespace quorlin::ui::design

namespace quorlin::ui::settings {

// Small parts the settings pages share.

// A colour that is the same in both schemes.
inline design::AdaptiveColor fixedColor(design::ThemeColor color) { return {color, color}; }

// Removes every row of section's card (later, since a row's own button may have asked).
void clearRows(design::QuorlinSettingsSection &section);

// A round status dot of 7 points in the colour color() gives at paint time.
design::DotView *statusDot(std::function<QColor()> color);

// The widgets side by side, vertically centred, spacing apart; a null entry is a stretch.
QWidget *settingsLine(const QList<QWidget *> &widgets, int spacing, QWidget *parent = nullptr);

// A message that wraps at the leading edge onto lines lineHeight apart (never cut), in the
// colour color() gives at paint time.
design::SpacedText *wrappedText(const QString &text, qreal points, std::function<QColor()> color,
                                qreal lineHeight = 17.05);

// Lets a row's only content span the row instead of standing centred in it.
QWidget *spanningRow(QWidget *content);

} // namespace quorlin::ui::settings
