/*
 * Shows the state of the search models as a small painted badge and opens a detail popover after a
 * hover delay. setStatus stores the new state and refreshes the popover, the spinner, the size and
 * the painting from it. Hover changes start or cancel a delayed call that ends in setShowsDetail,
 * where the popover is created and removed. updateSpinner alone starts the animation; it runs
 * again after a status change, a show and a change of window activation, because its conditions
 * depend on all three.
 */
#include "ui/window/status/modelstatusindicator.h"

#include "ui/design/theme/appearance.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/behaviour/hovertracker.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/painted/paintshapes.h"
#include "ui/design/labels/spacedtext.h"
#include "ui/design/theme/themedwidgets.h"
#include "ui/window/status/modelstatusdetail.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace quorlin::ui::window {

using search::ModelStatus;
using design::AppTheme;
using Kind = ModelStatus::Kind;

namespace {

// The system red of a failure dot.
constexpr design::ThemeColor failureRed{0xFF3B30, 1};
constexpr int spinPeriodMs = 1000;

} // namespace

// calls is kept by reference, so it must outlive the badge.
ModelStatusIndicator::ModelStatusIndicator(platform::DelayedCalls &calls, QWidget *parent)
    : QWidget(parent), m_calls(calls), m_spin(new QVariantAnimation(this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // 0 and 360 degrees draw the same arc, so the endless loop has no visible jump.
    m_spin->setStartValue(0.0);
    m_spin->setEndValue(360.0);
    m_spin->setDuration(spinPeriodMs);
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant &angle) {
        m_spinAngle = angle.toReal();
        update();
    });
    design::followTheme(this);
    // A hidden badge gets no leave event; it must not leave its popover behind.
    auto *hover = new design::HoverTracker(
        this, {.fade = design::HoverTracker::Fade::none, .endsOnHide = true});
    connect(hover, &design::HoverTracker::insideChanged, this, &ModelStatusIndicator::hoverChanged);
}

ModelStatusIndicator::~ModelStatusIndicator()
{
    // The pending callback captures this, so it is cancelled before the badge goes.
    if (m_openTask)
        m_openTask->cancel();
}

void ModelStatusIndicator::setStatus(const ModelStatus &status,
                                     const std::optional<QString> &failureReason)
{
    // Compared before m_status is overwritten. A repeated ready is no change and closes nothing.
    const bool becameReady = status.kind() == Kind::ready && m_status.kind() != Kind::ready;
    m_status = status;
    m_failureReason = failureReason;
    setToolTip(status.kind() == Kind::ready ? QStringLiteral("검색 준비됨") : QString());
    if (becameReady) {
        // A wait that began before the models were ready must not open the popover afterwards.
        if (m_openTask)
            m_openTask->cancel();
        setShowsDetail(false);
    }
    if (m_detail)
        m_detail->setStatus(m_status, m_failureReason);
    updateSpinner();
    // sizeHint depends on the kind, so the layout has to ask again; update covers changes that
    // keep the size, such as progress.
    updateGeometry();
    update();
}

bool ModelStatusIndicator::showsDetail() const
{
    return !m_detail.isNull();
}

QSize ModelStatusIndicator::sizeHint() const
{
    QSize content;
    switch (m_status.kind()) {
    case Kind::downloading:
    case Kind::refining:
        content = QSize(barWidth, barHeight);
        break;
    case Kind::idle:
    case Kind::loading:
        content = QSize(spinnerDiameter, spinnerDiameter);
        break;
    case Kind::ready:
    case Kind::failed:
        content = QSize(dotDiameter, dotDiameter);
        break;
    }
    // Gives 46 × 16 for the bar, 28 × 28 for the spinner and 19 × 19 for a dot.
    return content + QSize(2 * padding, 2 * padding);
}

void ModelStatusIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF inner = QRectF(rect()).adjusted(padding, padding, -padding, -padding);
    const QPointF centre = inner.center();
    switch (m_status.kind()) {
    case Kind::downloading:
    case Kind::refining:
        ModelStatusDetail::paintProgress(
            painter,
            QRectF(centre.x() - barWidth / 2.0, centre.y() - barHeight / 2.0, barWidth, barHeight),
            m_status.clampedProgress());
        break;
    case Kind::idle:
    case Kind::loading: {
        // The 2-wide pen straddles its path, so a circle of 14 paints 16 across and fills
        // spinnerDiameter exactly. Qt counts arc angles counterclockwise in sixteenths of a
        // degree: the negated angle makes the arc turn clockwise, and at 90 it starts at -1440.
        const qreal side = spinnerDiameter - 2;
        const QRectF circle(centre.x() - side / 2, centre.y() - side / 2, side, side);
        QPen pen(AppTheme::textTertiary.current(), 2);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // A three-quarter arc turning once a second.
        painter.drawArc(circle, int(-m_spinAngle * 16), 270 * 16);
        break;
    }
    case Kind::ready:
    case Kind::failed: {
        const QColor color =
            m_status.kind() == Kind::ready ? AppTheme::success.toColor() : failureRed.toColor();
        design::fillCircle(painter, centre, dotDiameter / 2.0, color);
        break;
    }
    }
}

void ModelStatusIndicator::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateSpinner();
}

void ModelStatusIndicator::hideEvent(QHideEvent *event)
{
    // Stopped directly, not through updateSpinner: a minimised window also sends a hide event, yet
    // isVisible() stays true there.
    m_spin->stop();
    QWidget::hideEvent(event);
}

bool ModelStatusIndicator::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // Its window's activation reaches a child as these, not as a change event.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        updateSpinner();
    return handled;
}

void ModelStatusIndicator::hoverChanged(bool inside)
{
    if (m_openTask) {
        m_openTask->cancel();
        m_openTask.reset();
    }
    // Only a hover change starts the wait, so a pointer already resting on a ready badge opens
    // nothing when the status moves on.
    if (!inside || m_status.kind() == Kind::ready) {
        setShowsDetail(false);
        return;
    }
    m_openTask = m_calls.callLater(openDelay, this, [this] { setShowsDetail(true); });
}

void ModelStatusIndicator::setShowsDetail(bool shows)
{
    if (shows == showsDetail())
        return;
    if (!shows) {
        // Deletion waits for the event loop; clearing the pointer now makes showsDetail() false at
        // once, so the popover can be reopened before the old one is gone.
        m_detail->hide();
        m_detail->deleteLater();
        m_detail.clear();
        return;
    }
    m_detail = new ModelStatusDetail(m_status, m_failureReason, this);
    // Beside the badge's trailing edge, centred on it.
    const QPoint anchor = mapToGlobal(QPoint(width(), height() / 2));
    // With the anchor at y = 114 and a popover 80 high, the top lands at 74.
    m_detail->move(anchor.x() + 4, anchor.y() - m_detail->height() / 2);
    m_detail->show();
}

void ModelStatusIndicator::updateSpinner()
{
    const bool spins = m_status.kind() == Kind::idle || m_status.kind() == Kind::loading;
    // A quick-animation duration of 0 also keeps the arc still. When stopped, m_spinAngle keeps
    // its last value, so the arc stays where it was.
    if (spins && isVisible() && isActiveWindow() && design::AppTheme::durationMs(AppTheme::quickAnimation) > 0) {
        if (m_spin->state() != QAbstractAnimation::Running)
            m_spin->start();
    } else {
        m_spin->stop();
    }
}

} // namespace quorlin::ui::window
