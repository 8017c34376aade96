/*
 * Paints a rounded card and stacks header, hairline, content, hairline and footer on it. A press
 * on the header arrives in startMove through the callback handed to DialogHeaderRow, and goes on
 * to the replacement move if one is set, else to the window system. The border belongs to no
 * layout: resizeEvent sizes it by hand and keeps it above its siblings. The card's colour is read
 * at each paint, so a scheme change needs only a repaint.
 */
#include "ui/design/containers/quorlindialogshell.h"

#include "ui/design/theme/accentcolorstore.h"
#include "ui/design/theme/appearance.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/containers/cardborder.h"
#include "ui/design/containers/dialogcontentframe.h"
#include "ui/design/containers/dialogheaderrow.h"
#include "ui/design/painted/quorlinhairline.h"
#include "ui/design/painted/quorlinlabels.h"
#include "ui/design/painted/symbolview.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace quorlin::ui::design {

QuorlinDialogShell::QuorlinDialogShell(const QString &iconSystemName, const QString &title,
                                       const QString &keycap, QWidget *content, QWidget *footer,
                                       QWidget *parent)
    : QWidget(parent), m_content(content), m_footer(footer)
{
    m_header = new DialogHeaderRow([this] { startMove(); }, this);
    const AdaptiveColor accent{AppTheme::accent(), AppTheme::accent()};
    auto *icon = new SymbolView(iconSystemName, 14, accent);
    // Lets a press on the icon fall through to the header row, so a drag can start there too.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The accent is live: repaint the icon in the new one.
    connect(&AccentColorStore::shared(), &AccentColorStore::hexChanged, icon, [icon] {
        icon->setColor({AppTheme::accent(), AppTheme::accent()});
    });
    auto *titleLabel = new PaddedLabel(
        title, PaddedLabel::oneLine(12.5, AppTheme::sectionWeight, AppTheme::textPrimary));
    m_keycap = new QuorlinKeycap(keycap);

    auto *headerLayout = new QHBoxLayout(m_header);
    headerLayout->setContentsMargins(QuorlinDialogShell::barPadding);
    headerLayout->setSpacing(8);
    headerLayout->addWidget(icon, 0, Qt::AlignVCenter);
    headerLayout->addWidget(titleLabel, 1, Qt::AlignVCenter);
    headerLayout->addWidget(m_keycap, 0, Qt::AlignVCenter);

    m_contentArea = new DialogContentFrame(content, this);
    m_contentArea->setObjectName(QStringLiteral("dialogContent"));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(new QuorlinHairline);
    column->addWidget(m_contentArea, 1);
    column->addWidget(new QuorlinHairline);
    if (m_footer) {
        // Pins only the height and keeps the footer's own horizontal policy; with stretch 1 on the
        // content area, extra height goes there.
        m_footer->setSizePolicy(m_footer->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        column->addWidget(m_footer);
    }

    m_border = new CardBorder(this);
    m_border->setObjectName(QStringLiteral("dialogBorder"));
    m_border->raise();
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, qOverload<>(&QWidget::update));
}

void QuorlinDialogShell::setSystemMove(SystemMove move)
{
    m_move = std::move(move);
}

void QuorlinDialogShell::startMove()
{
    // windowHandle() is null until the top-level widget has a native window, so an earlier press
    // does nothing.
    QWindow *handle = window()->windowHandle();
    if (!handle)
        return;
    // Both calls report whether the move was taken, but the result is not used: a refused move
    // just leaves the window where it is.
    if (m_move)
        m_move(handle);
    else
        handle->startSystemMove();
}

void QuorlinDialogShell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Nothing is painted outside the path, which leaves the corners to whatever lies behind the
    // shell.
    painter.fillPath(CardBorder::cardPath(QRectF(rect()), 0), AppTheme::raisedSurface.current());
}

void QuorlinDialogShell::resizeEvent(QResizeEvent *event)
{
    m_border->setGeometry(rect());
    // Children added after construction would stack above the border, so it is raised again on
    // each resize.
    m_border->raise();
    QWidget::resizeEvent(event);
}

} // namespace quorlin::ui::design
