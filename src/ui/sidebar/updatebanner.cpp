/*
 * Shows a card for an available update: an icon, the version and a close button in one line, a
 * text below and an update button. The constructor lays out the children and wires both buttons to
 * the onDismiss and onUpdate callbacks, while paintEvent() draws the card behind them. A click
 * hides nothing by itself; that is left to the callbacks.
 */
#include "ui/sidebar/updatebanner.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/controls/quorliniconbutton.h"
#include "ui/design/labels/spacedtext.h"
#include "ui/design/painted/symbolicons.h"
#include "ui/design/painted/symbolview.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quorlin::ui::sidebar {

using design::AppTheme;

const QString UpdateBanner::bodyText =
    QStringLiteral("패키지 관리자나 배포 페이지에서 새 버전을 받을 수 있어요.");

UpdateBanner::UpdateBanner(const app::AppUpdater::Available &update, QWidget *parent)
    : QWidget(parent), m_update(update)
{
    setAccessibleName(QStringLiteral("새 버전 ") + update.version + QStringLiteral("이 나왔어요"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    auto *line = new QHBoxLayout;
    line->setSpacing(6);
    auto *symbol = new design::SymbolView(QStringLiteral("arrow.down.circle.fill"), 12,
                                          [] { return AppTheme::accent().toColor(); }, this);
    symbol->setFixedSize(14, 16);
    line->addWidget(symbol, 0, Qt::AlignVCenter);
    m_headline = new design::PaddedLabel(
        QStringLiteral("새 버전 ") + update.version,
        design::PaddedLabel::oneLine(12.5, AppTheme::emphasisWeight, AppTheme::textPrimary), this);
    // The stretch gives the headline the spare width and keeps the close button at the far end of
    // the line.
    line->addWidget(m_headline, 1);
    m_close = new design::QuorlinIconButton(QStringLiteral("xmark"), QStringLiteral("닫기"),
                                            design::IconButtonSize::small,
                                            design::IconButtonTint::secondary, false,
                                            QStringLiteral("이 버전은 알리지 않기"), this);
    line->addWidget(m_close);
    column->addLayout(line);

    m_body = new design::SpacedText(bodyText, design::designFont(11.5), 18.4,
                                    [] { return AppTheme::textSecondary.current(); }, Qt::AlignLeft,
                                    QWIDGETSIZE_MAX, this);
    column->addWidget(m_body);

    m_updateButton = new design::QuorlinButton(QStringLiteral("업데이트"),
                                               design::QuorlinButtonStyle::solid(12.5), this);
    // The alignment keeps the button at its own width instead of letting the column stretch it.
    column->addWidget(m_updateButton, 0, Qt::AlignLeft);

    // Both callbacks are looked up at the click, so they can be set after construction, and an
    // unset one makes the click do nothing.
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        if (onDismiss)
            onDismiss();
    });
    connect(m_updateButton, &QAbstractButton::clicked, this, [this] {
        if (onUpdate)
            onUpdate();
    });
}

void UpdateBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // A pen 1 wide is centred on the path, so the path lies half a pixel inside. In a banner 200
    // wide it runs from 0.5 to 199.5 and the border fills the outermost pixels; on the plain
    // rectangle half of the line would be cut off.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 11, 11);
    painter.fillPath(card, AppTheme::surface.current());
    painter.setPen(QPen(AppTheme::border.current(), 1));
    painter.drawPath(card);
}

} // namespace quorlin::ui::sidebar
