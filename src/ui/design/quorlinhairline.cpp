#include "ui/design/quorlinhairline.h"

#include "ui/design/appearance.h"
#include "ui/design/apptheme.h"

#include <QPainter>

namespace quorlin::ui::design {

QuorlinHairline::QuorlinHairline(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, qOverload<>(&QWidget::update));
}

void QuorlinHairline::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::hairline.current());
}

} // namespace quorlin::ui::design
