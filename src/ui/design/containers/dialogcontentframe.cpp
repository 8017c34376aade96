/*
 * Adopts a content widget and places it by hand at each resize: the width comes from the frame,
 * the height from the content.
 */
#include "ui/design/containers/dialogcontentframe.h"

#include <algorithm>

namespace quorlin::ui::design {

DialogContentFrame::DialogContentFrame(QWidget *content, QWidget *parent) : QWidget(parent), m_content(content)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    if (m_content)
        m_content->setParent(this);
}

void DialogContentFrame::resizeEvent(QResizeEvent *)
{
    if (!m_content)
        return;
    int natural = m_content->hasHeightForWidth() ? m_content->heightForWidth(width())
                                                 : m_content->sizeHint().height();
    natural = std::max(natural, m_content->minimumSizeHint().height());
    const bool expands = m_content->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag;
    // Content with a natural height of 300 stays 300 in a frame of 200; in a frame of 500 it gets
    // 500 if it expands and 300 otherwise.
    m_content->setGeometry(0, 0, width(), expands ? std::max(natural, height()) : natural);
}

} // namespace quorlin::ui::design
