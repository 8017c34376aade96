#include "ui/design/theme/quorlinstyle.h"

#include "platform/threading.h"
#include "ui/design/painted/paintshapes.h"
#include "ui/design/theme/themecolor.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QInputDialog>
#include <QLayout>
#include <QMessageBox>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionSlider>

#include <algorithm>

namespace quorlin::ui::design {

namespace {

// The light scheme's primary ink and white in the dark one, faint at rest and stronger in use.
constexpr AdaptiveColor handleColor{{0x1C1917, 0.28}, {0xFFFFFF, 0.28}};
constexpr AdaptiveColor activeHandleColor{{0x1C1917, 0.45}, {0xFFFFFF, 0.45}};
// Room left at the handle's ends, so it never touches the bar's corners.
constexpr int handleEndInset = 2;

bool isHorizontal(const QStyleOptionSlider &bar)
{
    return bar.orientation == Qt::Horizontal;
}

// The handle's stretch of the bar (bar coordinates, the bar's full thickness): as long as the
// visible share of the content, at the place the value gives.
QRect handleRect(const QStyleOptionSlider &bar)
{
    const QRect whole = bar.rect;
    const int length = isHorizontal(bar) ? whole.width() : whole.height();
    const qint64 range = qint64(bar.maximum) - bar.minimum;
    int handle = length;
    if (range > 0) {
        const qint64 share = qint64(bar.pageStep) * length / (range + bar.pageStep);
        handle = int(std::min<qint64>(std::max<qint64>(share, QuorlinStyle::handleMinimumLength), length));
    }
    const int start = QStyle::sliderPositionFromValue(bar.minimum, bar.maximum, bar.sliderPosition,
                                                      length - handle, bar.upsideDown);
    return isHorizontal(bar) ? QRect(whole.left() + start, whole.top(), handle, whole.height())
                             : QRect(whole.left(), whole.top() + start, whole.width(), handle);
}

} // namespace

QuorlinStyle::QuorlinStyle(QStyle *base) : QProxyStyle(base) {}

int QuorlinStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent:
    case PM_ScrollView_ScrollBarOverlap: // the bar lies over the content's edge
        return scrollBarExtent;
    case PM_ScrollBarSliderMin:
        return handleMinimumLength;
    case PM_ScrollView_ScrollBarSpacing:
        return 0;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int QuorlinStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                            QStyleHintReturn *returned) const
{
    // The bar stays while there is something to scroll; no fading in and out.
    if (hint == SH_ScrollBar_Transient)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returned);
}

QRect QuorlinStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option,
                                   SubControl part, const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar)
        return QProxyStyle::subControlRect(control, option, part, widget);
    const QRect whole = bar->rect;
    const QRect handle = handleRect(*bar);
    // Before the handle and after it; an upside-down bar starts at the far end.
    const QRect before = isHorizontal(*bar) ? QRect(whole.topLeft(), QPoint(handle.left() - 1, whole.bottom()))
                                            : QRect(whole.topLeft(), QPoint(whole.right(), handle.top() - 1));
    const QRect after = isHorizontal(*bar) ? QRect(QPoint(handle.right() + 1, whole.top()), whole.bottomRight())
                                           : QRect(QPoint(whole.left(), handle.bottom() + 1), whole.bottomRight());
    switch (part) {
    case SC_ScrollBarSlider:
        return handle;
    case SC_ScrollBarGroove:
        return whole;
    case SC_ScrollBarSubPage:
        return bar->upsideDown ? after : before;
    case SC_ScrollBarAddPage:
        return bar->upsideDown ? before : after;
    default:
        return {}; // no arrow buttons, no first and last buttons
    }
}

void QuorlinStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                      QPainter *painter, const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    if (bar->maximum <= bar->minimum)
        return;
    const QRect handle = handleRect(*bar);
    const qreal side = (isHorizontal(*bar) ? handle.height() : handle.width()) - handleThickness;
    const QRectF face = isHorizontal(*bar)
                            ? QRectF(handle).adjusted(handleEndInset, side / 2, -handleEndInset, -side / 2)
                            : QRectF(handle).adjusted(side / 2, handleEndInset, -side / 2, -handleEndInset);
    const bool active = bar->state & (State_MouseOver | State_Sunken);
    painter->save();
    fillRoundedRect(*painter, face, handleThickness / 2.0,
                    (active ? activeHandleColor : handleColor).current());
    painter->restore();
}

void QuorlinStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    // Qt sizes both to their contents (a message box to its first line, wrapping the message to
    // that), and an input dialog's layout overrides any minimum set on the dialog itself. Their
    // row of buttons spans the dialog, so holding it wide widens the dialog and its texts too.
    if (!qobject_cast<QMessageBox *>(widget) && !qobject_cast<QInputDialog *>(widget))
        return;
    auto *buttons = widget->findChild<QDialogButtonBox *>();
    if (!buttons || !widget->layout())
        return;
    const QMargins margins = widget->layout()->contentsMargins();
    int width = std::max(alertWidth, messageLineWidth(widget));
    width = std::min(width, std::max(alertWidth, maximumAlertWidth));
    buttons->setMinimumWidth(
        std::max(width - margins.left() - margins.right(), buttons->minimumSizeHint().width()));
}

int QuorlinStyle::messageLineWidth(const QWidget *alert)
{
    // Qt wraps the message to the width its first line and buttons leave; a message of a line or
    // two set wider than that broke mid-sentence. The icon and the room beside it stay left of it.
    const auto *box = qobject_cast<const QMessageBox *>(alert);
    const auto *message = box ? box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"))
                              : nullptr;
    if (!message || message->text().isEmpty() || !alert->layout())
        return 0;
    const QFontMetrics metrics(message->font());
    int longest = 0;
    for (const QString &line : message->text().split(QLatin1Char('\n')))
        longest = std::max(longest, metrics.horizontalAdvance(line));
    int beside = 0;
    if (const auto *icon = box->findChild<QLabel *>(QStringLiteral("qt_msgboxex_icon_label")))
        beside = icon->sizeHint().width();
    // The grid's spacing after the icon, and before the text a spacer of about as much.
    if (const auto *grid = qobject_cast<const QGridLayout *>(alert->layout()))
        beside += 3 * std::max(0, grid->horizontalSpacing());
    const QMargins margins = alert->layout()->contentsMargins();
    const QMargins labelMargins = message->contentsMargins();
    // One pixel more: Qt's line breaking rounds the advance up.
    return longest + 1 + labelMargins.left() + labelMargins.right() + 2 * message->margin() + beside
           + margins.left() + margins.right();
}

void installQuorlinStyle()
{
    Q_ASSERT(isGuiThread());
    if (qobject_cast<QuorlinStyle *>(QApplication::style()))
        return;
    QApplication::setStyle(new QuorlinStyle(QStyleFactory::create(QApplication::style()->name())));
}

} // namespace quorlin::ui::design
