#pragma once

#include "ui/design/theme/apptheme.h"
#include "ui/design/labels/paddedlabel.h"

namespace quorlin::ui::design {

// A keyboard shortcut as a framed key label, the text as the caller spells it, always at its
// full size.
//
// Threads: GUI thread only.
class QuorlinKeycap : public PaddedLabel {
    Q_OBJECT

public:
    explicit QuorlinKeycap(const QString &keys, QWidget *parent = nullptr)
        : PaddedLabel(keys,
                      {11.5, AppTheme::labelWeight, {6, 2}, 5, false,
                       [] { return AppTheme::textSecondary.current(); }, {},
                       [] { return AppTheme::border.current(); }},
                      parent)
    {
        // Keys have no place to wrap: a narrower keycap would cut them at both ends.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
};

} // namespace quorlin::ui::design
