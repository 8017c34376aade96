/*
 * Builds a clickable row from two labels in a horizontal layout, where the title takes the spare
 * width. The button paints nothing itself: the labels draw the face and let mouse events through,
 * so that clicks and the tooltip reach the button beneath them.
 */
#include "ui/wiki/wikigraphneighbourbutton.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/labels/paddedlabel.h"

#include <QHBoxLayout>

namespace quorlin::ui::wiki {

using design::AppTheme;
using design::PaddedLabel;

WikiGraphNeighbourButton::WikiGraphNeighbourButton(const QString &title, const QString &percent)
{
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(6);
    auto *name = new PaddedLabel(title, PaddedLabel::oneLine(12.5, QFont::Normal, AppTheme::textPrimary));
    PaddedLabel::Look look = PaddedLabel::oneLine(11.5, QFont::Normal, AppTheme::textTertiary);
    look.monospacedDigits = true;
    auto *value = new PaddedLabel(percent, look);
    for (QWidget *w : {static_cast<QWidget *>(name), static_cast<QWidget *>(value)})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(name, 1);
    row->addSpacing(6);
    row->addWidget(value);
    setToolTip(QStringLiteral("가까운 정도 ") + percent);
    setAccessibleName(title);
}

// The size follows the two labels. The constructor installs the layout, so it is there for any
// caller.
QSize WikiGraphNeighbourButton::sizeHint() const
{
    return layout()->sizeHint();
}

// The children draw the whole face.
void WikiGraphNeighbourButton::paintEvent(QPaintEvent *) {}

} // namespace quorlin::ui::wiki
