/*
 * Lays out a heading and one row per section once, in the constructor, as plain labels with
 * nothing to click. Later changes to the sections do not reach it, so new sections need a new box.
 */
#include "ui/wiki/wikicontentsbox.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/painted/paintshapes.h"
#include "ui/design/theme/themedwidgets.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace quorlin::ui::wiki {

using design::AppTheme;
using design::PaddedLabel;

WikiContentsBox::WikiContentsBox(const QList<quorlin::wiki::WikiDocument::Section> &sections, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 14, 18, 14);
    column->setSpacing(7);
    auto *heading = new PaddedLabel(QStringLiteral("목차"),
                                    PaddedLabel::oneLine(11, AppTheme::strongWeight, AppTheme::textTertiary, 0.55));
    column->addWidget(heading);
    // Adds to the column's spacing of 7, so the first row sits 10 px below the heading.
    column->addSpacing(3);
    for (const auto &section : sections) {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        PaddedLabel::Look numberLook = PaddedLabel::oneLine(11.5, AppTheme::labelWeight, AppTheme::textTertiary);
        // Digits of equal width keep the titles of all two-digit rows on one left edge.
        numberLook.monospacedDigits = true;
        // Padded to two digits with zeros: 3 becomes "03", 12 stays "12".
        row->addWidget(new PaddedLabel(QStringLiteral("%1").arg(section.number, 2, 10, QLatin1Char('0')), numberLook));
        row->addWidget(new PaddedLabel(section.title, PaddedLabel::oneLine(13.5, QFont::Normal, AppTheme::textSecondary)), 1);
        column->addLayout(row);
    }
    design::followTheme(this);
}

void WikiContentsBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    design::fillRoundedRect(painter, QRectF(rect()), 11, AppTheme::raisedSurface.current());
}

} // namespace quorlin::ui::wiki
