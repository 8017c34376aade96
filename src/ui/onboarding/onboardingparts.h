#pragma once

#include "ui/design/containers/roundedpanel.h"
#include "ui/design/theme/themecolor.h"

#include <QFont>
#include <QWidget>

namespace quorlin::ui::design {
class SpacedText;
}

namespace quorlin::ui::onboarding {

// The small pieces every onboarding page is built from.

using RoundedPanel = design::RoundedPanel;

// The colour an adaptive colour has when drawn.
inline RoundedPanel::Color colorOf(design::AdaptiveColor color)
{
    return [color] { return color.current(); };
}

// Wrapping text whose lines stand lineHeight points apart.
design::SpacedText *wrappedText(const QString &text, qreal points, QFont::Weight weight,
                                design::AdaptiveColor color, qreal lineHeight,
                                Qt::Alignment alignment = Qt::AlignLeft);
// One line, cut short with an ellipsis when it does not fit.
QWidget *lineText(const QString &text, qreal points, QFont::Weight weight, design::AdaptiveColor color,
                  qreal tracking = 0);
// The heading every page begins with: the title (22 points, tracking -0.396) above the body
// (13.5 points, lines 20.925 apart), both wrapping across the page.
QWidget *pageHeader(const QString &title, const QString &body);
// A note: 11 points, tertiary, lines 17.05 apart.
design::SpacedText *noteText(const QString &text);
// A 4-point tertiary dot, then 8 points later the text (11.5 points, lines 17.825 apart), the
// dot level with the first line.
QWidget *bulletRow(const QString &text);
// A vertical stack of widgets, leading-aligned, spacing apart, with no margins.
QWidget *column(const QList<QWidget *> &widgets, int spacing);

} // namespace quorlin::ui::onboarding
