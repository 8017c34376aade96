/*
 * Lays out a spinner and a label in one row as a placeholder during a search.
 */
#include "ui/library/searchingindicator.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/library/spinner.h"

#include <QHBoxLayout>

namespace quorlin::ui::library {

using design::AppTheme;
using design::PaddedLabel;

SearchingIndicator::SearchingIndicator(QWidget *parent) : QWidget(parent)
{
    setMinimumHeight(160);
    auto *line = new QHBoxLayout(this);
    line->setSpacing(8);
    // This stretch and the equal one at the end share the spare width, which keeps the pair
    // centred.
    line->addStretch(1);
    line->addWidget(new Spinner);
    line->addWidget(new PaddedLabel(text, PaddedLabel::oneLine(12.5, QFont::Normal, AppTheme::textTertiary)));
    line->addStretch(1);
}

} // namespace quorlin::ui::library
