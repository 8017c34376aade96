/*
 * Paints a flat button by hand and lets it take dropped wiki pages. sizeHint() and paintEvent()
 * share one geometry: 4 px, a 10 px symbol, a 4 px gap, then the text. Both drag handlers read the
 * dropped text through the same parser, so a drag is judged by one rule on entering and on
 * release.
 */
#include "ui/wiki/wikibackbutton.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/behaviour/hovertracker.h"
#include "ui/design/painted/paintshapes.h"
#include "ui/design/painted/symbolicons.h"
#include "ui/wiki/wikifoldergroupview.h"

#include <QDragEnterEvent>
#include <QFontMetricsF>
#include <QMimeData>
#include <QPainter>

namespace quorlin::ui::wiki {

using design::AppTheme;

WikiBackButton::WikiBackButton(std::function<bool(const QStringList &)> drop, QWidget *parent)
    : QAbstractButton(parent), m_drop(std::move(drop)),
      m_hover(new design::HoverTracker(this, {.fade = design::HoverTracker::Fade::none}))
{
    // Qt sends drag and drop events only to widgets that ask for them; without this neither
    // handler below runs.
    setAcceptDrops(true);
    setCursor(Qt::PointingHandCursor);
    setToolTip(help);
    setAccessibleName(text);
    setText(text);
}

QSize WikiBackButton::sizeHint() const
{
    const QFontMetricsF metrics(design::designFont(12.5));
    // Rounded up so the text is not clipped: a text 48.3 px wide gives 70.3, hence 71.
    return QSize(int(std::ceil(4 + 10 + 4 + metrics.horizontalAdvance(text) + 4)),
                 int(std::ceil(metrics.height() + 4)));
}

void WikiBackButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hover->isOn())
        design::fillRoundedRect(painter, QRectF(rect()), 6, AppTheme::hoverFill.current());
    const QColor color = AppTheme::textSecondary.current();
    const QPixmap chevron = design::SymbolIcons::pixmap(QStringLiteral("chevron.left"), 10, color,
                                                        devicePixelRatioF());
    // Centred by height: at 20 px the symbol starts at y = 5.
    painter.drawPixmap(QPointF(4, (height() - 10) / 2.0), chevron);
    painter.setFont(design::designFont(12.5));
    painter.setPen(color);
    painter.drawText(QRectF(4 + 10 + 4, 0, width() - 18, height()), Qt::AlignVCenter | Qt::AlignLeft, text);
}

void WikiBackButton::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasText()
        && !WikiFolderGroupView::droppedWikiIds(event->mimeData()->text()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void WikiBackButton::dropEvent(QDropEvent *event)
{
    // An empty callback, or one that returns false, leaves the drop ignored.
    const QStringList ids = WikiFolderGroupView::droppedWikiIds(event->mimeData()->text());
    if (!ids.isEmpty() && m_drop && m_drop(ids))
        event->acceptProposedAction();
    else
        event->ignore();
}

} // namespace quorlin::ui::wiki
