#include "ui/library/bandrow.h"

#include "ui/design/containers/quorlinpageheader.h"

#include <algorithm>

namespace quorlin::ui::library {

BandRow::BandRow(QWidget *child, int bottom) : m_child(child), m_bottom(bottom)
{
    child->setParent(this);
}

QSize BandRow::sizeHint() const
{
    return {m_child->sizeHint().width() + 60, m_child->sizeHint().height() + m_bottom};
}

QSize BandRow::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void BandRow::resizeEvent(QResizeEvent *)
{
    const QRect frame = design::QuorlinPageHeader::contentFrame(rect(), columnWidth);
    m_child->setGeometry(frame.left() + 30, 0, std::max(0, frame.width() - 60),
                         m_child->sizeHint().height());
}

} // namespace quorlin::ui::library
