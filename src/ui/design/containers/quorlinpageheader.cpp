#include "ui/design/containers/quorlinpageheader.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/labels/paddedlabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace quorlin::ui::design {

QuorlinPageHeader::QuorlinPageHeader(const QString &title, const QString &subtitle, int width,
                                     QWidget *eyebrow, const QList<QWidget *> &actions,
                                     QWidget *parent)
    : QWidget(parent), m_width(width)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_row = new QWidget(this);
    m_title = new PaddedLabel(
        title, PaddedLabel::oneLine(20, AppTheme::titleWeight, AppTheme::textPrimary, -0.4));
    m_subtitle = new PaddedLabel(
        subtitle, PaddedLabel::oneLine(12.5, QFont::Normal, AppTheme::textSecondary, 0));

    auto *text = new QVBoxLayout;
    text->setContentsMargins(0, 0, 0, 0);
    text->setSpacing(2);
    if (eyebrow)
        text->addWidget(eyebrow, 0, Qt::AlignLeft);
    text->addWidget(m_title);
    text->addWidget(m_subtitle);

    auto *actionRow = new QHBoxLayout;
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(actionSpacing);
    for (QWidget *action : actions) {
        // Actions never shrink or grow; the text column gives way first.
        action->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        actionRow->addWidget(action, 0, Qt::AlignVCenter);
    }

    // The row's 12-point gaps sit on both sides of a flexible space of at least 12, so the text
    // always keeps that much room at its trailing side, actions or not.
    auto *row = new QHBoxLayout(m_row);
    row->setContentsMargins(margins);
    row->setSpacing(0);
    row->addLayout(text, 1);
    row->addSpacing(rowSpacing + minimumTrailingSpace + rowSpacing);
    row->addLayout(actionRow);
    // The row is placed by hand, not by a layout of the header's, so a change of its size (a
    // subtitle set after the screen is built) reaches the header's own layout only this way.
    m_row->installEventFilter(this);
}

QRect QuorlinPageHeader::contentFrame(const QRect &full, int width)
{
    const int column = std::min(columnMaxWidth, full.width());
    const int left = full.left() + (full.width() - column) / 2;
    return QRect(left, full.top(), std::max(0, std::min(width, column)), full.height());
}

QSize QuorlinPageHeader::sizeHint() const
{
    return m_row->sizeHint();
}

QSize QuorlinPageHeader::minimumSizeHint() const
{
    return m_row->minimumSizeHint();
}

bool QuorlinPageHeader::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_row && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::eventFilter(watched, event);
}

void QuorlinPageHeader::resizeEvent(QResizeEvent *event)
{
    m_row->setGeometry(contentFrame(rect(), m_width));
    QWidget::resizeEvent(event);
}

} // namespace quorlin::ui::design
