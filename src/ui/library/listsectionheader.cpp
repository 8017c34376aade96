/*
 * Lays out a section title with its count beside it in a lighter weight and colour. Both are set
 * once, in the constructor.
 */
#include "ui/library/listsectionheader.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/labels/paddedlabel.h"

#include <QHBoxLayout>

namespace quorlin::ui::library {

using design::AppTheme;
using design::PaddedLabel;

ListSectionHeader::ListSectionHeader(const QString &title, int count, QWidget *parent)
    : QWidget(parent)
{
    // Installed on this widget, so the labels added below become its children and are deleted with
    // it.
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(14, 18, 14, 4);
    line->setSpacing(6);
    m_title = new PaddedLabel(title, PaddedLabel::oneLine(11.5, AppTheme::labelWeight, AppTheme::textSecondary));
    m_count = new PaddedLabel(QString::number(count),
                              PaddedLabel::oneLine(11.5, QFont::Normal, AppTheme::textTertiary));
    line->addWidget(m_title);
    line->addWidget(m_count);
    // Takes up the spare width, keeping both labels at the left.
    line->addStretch(1);
    setAccessibleName(title);
}

} // namespace quorlin::ui::library
