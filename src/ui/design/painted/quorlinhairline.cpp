/*
 * Paints a line one point thick in what is left of the widget's rect once the margins are taken
 * off. The constructor adds those same margins to the fixed sizes, so the two must stay in step.
 */
#include "ui/design/painted/quorlinhairline.h"

#include "ui/design/theme/appearance.h"

#include <QPainter>

namespace quorlin::ui::design {

QuorlinHairline::QuorlinHairline(QWidget *parent)
    : QuorlinHairline(Qt::Horizontal, 0, {}, AppTheme::hairline, parent)
{
}

QuorlinHairline::QuorlinHairline(Qt::Orientation orientation, int length, QMargins clear,
                                 AdaptiveColor color, QWidget *parent)
    : QWidget(parent), m_clear(clear), m_color(color)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const QSize around(clear.left() + clear.right(), clear.top() + clear.bottom());
    if (orientation == Qt::Horizontal) {
        // With margins of 4 above and 4 below the widget is 9 high, and paintEvent gets exactly 1
        // back.
        setFixedHeight(1 + around.height());
        if (length > 0)
            setFixedWidth(length + around.width());
        else
            setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1 + around.width());
        if (length > 0)
            setFixedHeight(length + around.height());
        else
            setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, qOverload<>(&QWidget::update));
}

void QuorlinHairline::paintEvent(QPaintEvent *)
{
    const QRect line = rect().marginsRemoved(m_clear);
    // A stretching rule can be laid out shorter than its margins, which leaves no line to draw.
    if (line.isEmpty())
        return;
    QPainter painter(this);
    painter.fillRect(line, m_color.current());
}

} // namespace quorlin::ui::design
