#pragma once

#include "ui/design/theme/apptheme.h"
#include "ui/design/labels/paddedlabel.h"

namespace quorlin::ui::design {

// A short bold label in the caller's colours; grows with its text and wraps.
//
// Threads: GUI thread only.
class QuorlinBadge : public PaddedLabel {
    Q_OBJECT

public:
    QuorlinBadge(const QString &label, AdaptiveColor foreground, AdaptiveColor background,
                 qreal size, QWidget *parent = nullptr)
        : PaddedLabel(label,
                      {size, AppTheme::strongWeight, {5, 2}, 4, false,
                       [foreground] { return foreground.current(); },
                       [background] { return background.current(); }, {}},
                      parent)
    {
    }
};

} // namespace quorlin::ui::design
