/*
 * Lays out a symbol, a file name and a remove button in a row over a painted fill. The look chosen
 * at construction decides the layout, the width hint and the shape of the fill, and is also handed
 * to the button. A click on the button only emits removeRequested() with the stored URL; the chip
 * neither hides nor deletes itself.
 */
#include "ui/design/controls/attachmentchip.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/painted/paintshapes.h"
#include "ui/design/painted/symbolview.h"
#include "ui/design/theme/themedwidgets.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>

namespace quorlin::ui::design {

AttachmentChip::AttachmentChip(const QUrl &url, Look look, QWidget *parent)
    : QWidget(parent), m_url(url), m_look(look), m_remove(new AttachmentRemoveButton(look))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(5);
    // A URL that is not a local file gives the last part of its path, so a query is left out; a
    // path ending in a slash gives an empty name.
    const QString name = QFileInfo(url.isLocalFile() ? url.toLocalFile() : url.path()).fileName();
    m_name = new PaddedLabel(name,
                             PaddedLabel::oneLine(11, QFont::Normal, AppTheme::textSecondary));
    auto *symbol = new SymbolView(QStringLiteral("doc"), 10, AppTheme::textSecondary);
    if (look == Look::capsule) {
        row->addWidget(symbol, 0, Qt::AlignVCenter);
        row->addWidget(m_name, 0, Qt::AlignVCenter);
        row->addWidget(m_remove, 0, Qt::AlignVCenter);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    } else {
        m_name->setToolTip(name);
        row->addWidget(symbol);
        row->addWidget(m_name, 1);
        row->addWidget(m_remove);
    }
    connect(m_remove, &QAbstractButton::clicked, this, [this] { Q_EMIT removeRequested(m_url); });
    followTheme(this);
}

QSize AttachmentChip::sizeHint() const
{
    QSize size = QWidget::sizeHint();
    // A natural width of 500 becomes 360, while 200 stays 200; the capsule keeps its full width.
    if (m_look == Look::card)
        size.setWidth(std::min(size.width(), maximumWidth));
    return size;
}

void AttachmentChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_look == Look::capsule)
        fillCapsule(painter, QRectF(rect()), AppTheme::chipFill.current());
    else
        fillRoundedRect(painter, QRectF(rect()), 6, AppTheme::chipFill.current());
}

} // namespace quorlin::ui::design
