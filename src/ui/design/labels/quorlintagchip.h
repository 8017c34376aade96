#pragma once

#include "ui/design/theme/apptheme.h"
#include "ui/design/labels/paddedlabel.h"

namespace quorlin::ui::design {

// A small grey label such as one tag; one line, elided when narrower than its text.
//
// Threads: GUI thread only.
class QuorlinTagChip : public PaddedLabel {
    Q_OBJECT

public:
    QuorlinTagChip(const QString &label, qreal size, QWidget *parent = nullptr)
        : PaddedLabel(label,
                      {size, QFont::Normal, {6, 2}, 5, true,
                       [] { return AppTheme::textSecondary.current(); },
                       [] { return AppTheme::chipFill.current(); }, {}},
                      parent)
    {
    }
};

} // namespace quorlin::ui::design
