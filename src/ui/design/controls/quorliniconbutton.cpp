/*
 * Puts click handling on a fixed square tile while borrowing its looks from QuorlinIconMenuLabel:
 * tileHighlight() supplies the hover highlight and paintFace() draws the symbol. Both classes take
 * their sizes from IconButtonMetrics::of(), so a change there moves buttons and menu labels
 * together.
 */
#include "ui/design/controls/quorliniconbutton.h"

#include "ui/design/behaviour/quorlinhoverhighlight.h"
#include "ui/design/painted/symbolicons.h"
#include "ui/design/theme/themedwidgets.h"

#include <QPainter>

namespace quorlin::ui::design {

// The values are symbol size, tile side and corner radius. A 12 symbol in a 24 tile leaves 6 on
// each side; any size other than small gets the second set.
IconButtonMetrics IconButtonMetrics::of(IconButtonSize size)
{
    return size == IconButtonSize::small ? IconButtonMetrics{12, 24, 6}
                                         : IconButtonMetrics{13, 28, 8};
}

QuorlinIconButton::QuorlinIconButton(const QString &systemImage, const QString &label,
                                     IconButtonSize size, IconButtonTint tint, bool isActive,
                                     std::optional<QString> help, QWidget *parent)
    : QAbstractButton(parent), m_symbol(systemImage), m_size(size), m_tint(tint),
      m_active(isActive), m_highlight(QuorlinIconMenuLabel::tileHighlight(this, size))
{
    const int tile = IconButtonMetrics::of(size).tile;
    setFixedSize(tile, tile);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(label);
    // Only an absent help text falls back to the label; one that is set but empty stays empty and
    // shows no tooltip.
    setToolTip(help.value_or(label));
    followTheme(this);
}

void QuorlinIconButton::setActive(bool active)
{
    m_active = active;
    update();
}

QSize QuorlinIconButton::sizeHint() const
{
    const int tile = IconButtonMetrics::of(m_size).tile;
    return QSize(tile, tile);
}

void QuorlinIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QuorlinIconMenuLabel::paintFace(painter, QRectF(rect()), m_symbol, m_size, m_tint, m_active);
}

} // namespace quorlin::ui::design
