/*
 * Shows one file as a capsule and reports a press on its remove button together with the file's
 * URL. The chip does not remove itself: whoever receives removeRequested() decides what happens to
 * it. A scheme change triggers a repaint, which reads the fill colour again.
 */
#include "ui/chat/chatattachmentchip.h"

#include "ui/design/appearance.h"
#include "ui/design/apptheme.h"
#include "ui/design/paddedlabel.h"
#include "ui/design/symbolicons.h"
#include "ui/design/symbolview.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace quorlin::ui::chat {

using design::AppTheme;

namespace {
constexpr qreal chatAttachmentChipSymbolSize = 10;
}

ChatAttachmentChip::ChatAttachmentChip(const QUrl &url, QWidget *parent)
    : QWidget(parent), m_url(url), m_remove(new ChatAttachmentRemoveButton)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(5);
    row->addWidget(new design::SymbolView(QStringLiteral("doc"), chatAttachmentChipSymbolSize,
                                          AppTheme::textSecondary),
                   0, Qt::AlignVCenter);
    // Only the last part of the URL's path is shown, so two files of the same name in different
    // folders look alike here.
    auto *name = new design::PaddedLabel(
        url.fileName(), design::PaddedLabel::oneLine(11, QFont::Normal, AppTheme::textSecondary));
    row->addWidget(name, 0, Qt::AlignVCenter);
    // The button was created without a parent; the row hands it to the chip, which then owns it.
    row->addWidget(m_remove, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_remove, &QAbstractButton::clicked, this, [this] { Q_EMIT removeRequested(m_url); });
    connect(&design::Appearance::shared(), &design::Appearance::schemeChanged, this,
            qOverload<>(&QWidget::update));
}

void ChatAttachmentChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule(rect());
    // Half the height makes the ends half circles: a chip 22 high gets a radius of 11.
    const qreal radius = capsule.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppTheme::chipFill.current());
    painter.drawRoundedRect(capsule, radius, radius);
}

} // namespace quorlin::ui::chat
