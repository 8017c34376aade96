#pragma once

#include "ui/design/theme/themecolor.h"

#include <QLabel>

namespace quorlin::ui::captureui {

// Wrapping text aligned to the leading edge, in a theme colour that follows the scheme.
//
// Threads: GUI thread only.
class WrappedText : public QLabel {
public:
    // lineHeight: the distance between lines in pixels; 0 keeps the font's own.
    WrappedText(const QString &text, qreal size, design::AdaptiveColor color, qreal lineHeight = 0);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    design::AdaptiveColor m_color;
};

} // namespace quorlin::ui::captureui
