#include "ui/chat/chatattachmentchip.h"

#include "ui/design/appearance.h"
#include "ui/design/apptheme.h"
#include "ui/design/fadeprogress.h"
#include "ui/design/paddedlabel.h"
#include "ui/design/symbolicons.h"
#include "ui/design/symbolview.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace quorlin::ui::chat {

using design::AppTheme;

namespace {
constexpr qreal symbolSize = 10;
}

ChatAttachmentRemoveButton::ChatAttachmentRemoveButton(QWidget *parent)
    : QAbstractButton(parent), m_hover(new design::FadeProgress(this))
{
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_hover, &design::FadeProgress::changed, this, qOverload<>(&QWidget::update));
    connect(&design::Appearance::shared(), &design::Appearance::schemeChanged, this,
            qOverload<>(&QWidget::update));
}

bool ChatAttachmentRemoveButton::isHovered() const
{
    return m_hover->isOn();
}

QColor ChatAttachmentRemoveButton::symbolColor() const
{
    return design::blend(AppTheme::textTertiary.current(), AppTheme::textPrimary.current(),
                         m_hover->value());
}

QSize ChatAttachmentRemoveButton::sizeHint() const
{
    return QSize(int(symbolSize), int(symbolSize));
}

void ChatAttachmentRemoveButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    design::SymbolIcons::paint(painter, QRectF(rect()), symbolSize, QStringLiteral("xmark"),
                               symbolColor());
}

void ChatAttachmentRemoveButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    m_hover->setOn(true);
}

void ChatAttachmentRemoveButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hover->setOn(false);
}

ChatAttachmentChip::ChatAttachmentChip(const QUrl &url, QWidget *parent)
    : QWidget(parent), m_url(url), m_remove(new ChatAttachmentRemoveButton)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(5);
    row->addWidget(new design::SymbolView(QStringLiteral("doc"), symbolSize,
                                          AppTheme::textSecondary),
                   0, Qt::AlignVCenter);
    auto *name = new design::PaddedLabel(
        url.fileName(), design::PaddedLabel::oneLine(11, QFont::Normal, AppTheme::textSecondary));
    row->addWidget(name, 0, Qt::AlignVCenter);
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
    const qreal radius = capsule.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppTheme::chipFill.current());
    painter.drawRoundedRect(capsule, radius, radius);
}

} // namespace quorlin::ui::chat
