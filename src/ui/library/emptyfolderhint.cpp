/*
 * Shows the empty-folder text in a label that wraps, with the widget's height following from the
 * width it is given.
 */
#include "ui/library/emptyfolderhint.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/library/memolistcontent.h"

#include <QHBoxLayout>

namespace quorlin::ui::library {

using design::AppTheme;
using design::PaddedLabel;

EmptyFolderHint::EmptyFolderHint(QWidget *parent)
    : QWidget(parent),
      m_label(nullptr)
{
    PaddedLabel::Look look = PaddedLabel::oneLine(12.5, QFont::Normal, AppTheme::textTertiary);
    // oneLine supplies font and colour; clearing singleLine lets the sentence wrap in a narrow
    // list.
    look.singleLine = false;
    m_label = new PaddedLabel(MemoListEntry::emptyFolderText, look);
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(14, 10, 14, 10);
    line->addWidget(m_label);
}

int EmptyFolderHint::heightForWidth(int width) const
{
    // The layout's answer includes the 10 point margins above and below, which the label's own
    // height would miss.
    return layout()->totalHeightForWidth(width);
}

} // namespace quorlin::ui::library
