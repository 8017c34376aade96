/*
 * Shows the state of the search models as a small badge, with a popover of details on hover.
 * setStatus() is the way in: it stores the status, passes it to an open popover, and settles the
 * badge's size and spinner. Hovering starts a delayed call that creates a ModelStatusDetail;
 * leaving, hiding or becoming ready cancels the wait and closes the popover. The badge and the
 * popover's progress bar share paintBar(), and the popover derives its texts and height from the
 * status in refresh().
 */
#include "ui/window/modelstatusindicator.h"

#include "ui/design/appearance.h"
#include "ui/design/apptheme.h"
#include "ui/design/designfont.h"
#include "ui/design/paddedlabel.h"
#include "ui/design/spacedtext.h"
#include "ui/design/themedwidgets.h"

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

// fraction is expected between 0 and 1 and is not limited here; callers pass clampedProgress(). A
// rect 80 wide with fraction 0.25 gets a fill 20 wide, and at 0 only the track is drawn.
void paintBar(QPainter &painter, const QRectF &rect, qreal fraction)
{
    const qreal radius = rect.height() / 2;
    QPainterPath track;
    track.addRoundedRect(rect, radius, radius);
    painter.fillPath(track, AppTheme::subtleFill.current());
    if (fraction <= 0)
        return;
    QPainterPath fill;
    fill.addRoundedRect(QRectF(rect.topLeft(), QSizeF(rect.width() * fraction, rect.height())),
                        radius, radius);
    painter.fillPath(fill, AppTheme::accent().toColor());
}

} // namespace

ModelStatusIndicator::ModelStatusIndicator(platform::DelayedCalls &calls, QWidget *parent)
    : QWidget(parent), m_calls(calls), m_spin(new QVariantAnimation(this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_spin->setStartValue(0.0);
    m_spin->setEndValue(360.0);
    m_spin->setDuration(spinPeriodMs);
    // Loops until stopped; updateSpinner() and hideEvent() see to that.
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant &angle) {
        m_spinAngle = angle.toReal();
        update();
    });
    design::followTheme(this);
}

ModelStatusIndicator::~ModelStatusIndicator()
{
    if (m_openTask)
        m_openTask->cancel();
}

void ModelStatusIndicator::setStatus(const ModelStatus &status,
                                     const std::optional<QString> &failureReason)
{
    // Compared before m_status is overwritten below. Only the change to ready counts, so a
    // repeated ready status closes nothing again.
    const bool becameReady = status.kind() == Kind::ready && m_status.kind() != Kind::ready;
    m_status = status;
    m_failureReason = failureReason;
    // When ready, hovering opens no popover, and this plain tooltip takes its place.
    setToolTip(status.kind() == Kind::ready ? QStringLiteral("검색 준비됨") : QString());
    if (becameReady) {
        // A wait that began before the models were ready must not open the popover afterwards.
        if (m_openTask)
            m_openTask->cancel();
        setShowsDetail(false);
    }
    // Comes after the closing above, which clears m_detail, so a popover on its way out is not
    // refreshed.
    if (m_detail)
        m_detail->setStatus(m_status, m_failureReason);
    updateSpinner();
    // The size hint depends on the kind of status, so the layout has to ask for it again.
    updateGeometry();
    update();
}

bool ModelStatusIndicator::showsDetail() const
{
    // The pointer is the only record of whether the popover is open; no separate flag can disagree
    // with it.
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
    // The padding is added on both sides. With the fixed size policy a layout gives the badge just
    // this size, so it changes between bar, spinner and dot.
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
        paintBar(
            painter,
            QRectF(centre.x() - barWidth / 2.0, centre.y() - barHeight / 2.0, barWidth, barHeight),
            m_status.clampedProgress());
        break;
    case Kind::idle:
    case Kind::loading: {
        // The pen is 2 wide and reaches 1 beyond the circle all round, so the stroke's outer edge
        // spans spinnerDiameter exactly. drawArc() counts in sixteenths of a degree,
        // counterclockwise: the negated angle turns the arc clockwise, and at 90 degrees it starts
        // at -1440.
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
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(centre, dotDiameter / 2.0, dotDiameter / 2.0);
        break;
    }
    }
}

void ModelStatusIndicator::enterEvent(QEnterEvent *event)
{
    hoverChanged(true);
    QWidget::enterEvent(event);
}

void ModelStatusIndicator::leaveEvent(QEvent *event)
{
    hoverChanged(false);
    QWidget::leaveEvent(event);
}

void ModelStatusIndicator::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A status set while the badge was hidden could not start the spinner, as updateSpinner() asks
    // for visibility, so it is tried again here.
    updateSpinner();
}

void ModelStatusIndicator::hideEvent(QHideEvent *event)
{
    // A hidden badge gets no leave event; it must not leave its popover behind.
    hoverChanged(false);
    m_spin->stop();
    QWidget::hideEvent(event);
}

void ModelStatusIndicator::hoverChanged(bool inside)
{
    // Any pending wait is dropped first, so leaving and coming back starts the delay from zero,
    // and a short pass over the badge opens nothing.
    if (m_openTask) {
        m_openTask->cancel();
        m_openTask.reset();
    }
    if (!inside || m_status.kind() == Kind::ready) {
        setShowsDetail(false);
        return;
    }
    m_openTask = m_calls.callLater(openDelay, this, [this] { setShowsDetail(true); });
}

void ModelStatusIndicator::setShowsDetail(bool shows)
{
    // Makes repeated calls harmless and guarantees that m_detail is set when the closing branch
    // uses it.
    if (shows == showsDetail())
        return;
    if (!shows) {
        // Hidden at once but deleted on a later pass of the event loop. Clearing the pointer right
        // away lets showsDetail() answer false, and a new popover can be made before the old one
        // is gone.
        m_detail->hide();
        m_detail->deleteLater();
        m_detail.clear();
        return;
    }
    // A window of its own, yet a child of the badge, so it is destroyed along with it.
    m_detail = new ModelStatusDetail(m_status, m_failureReason, this);
    // Beside the badge's trailing edge, centred on it.
    const QPoint anchor = mapToGlobal(QPoint(width(), height() / 2));
    // The height is already final, because the constructor's refresh() fixes the size. With the
    // anchor at (500, 300) and a height of 120, the popover's top left corner is at (504, 240).
    m_detail->move(anchor.x() + 4, anchor.y() - m_detail->height() / 2);
    m_detail->show();
}

void ModelStatusIndicator::updateSpinner()
{
    const bool spins = m_status.kind() == Kind::idle || m_status.kind() == Kind::loading;
    // With a zero animation duration the arc is still painted but stands still.
    if (spins && isVisible() && design::AppTheme::durationMs(AppTheme::quickAnimation) > 0) {
        // Progress of the same kind may arrive while it turns; starting only a stopped animation
        // keeps the arc from jumping back.
        if (m_spin->state() != QAbstractAnimation::Running)
            m_spin->start();
    } else {
        m_spin->stop();
    }
}

// The determinate bar of the popover, as wide as the popover's content.
class ModelStatusDetail::ProgressBar : public QWidget {
public:
    explicit ProgressBar(QWidget *parent) : QWidget(parent)
    {
        setFixedHeight(ModelStatusIndicator::barHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setFraction(qreal fraction)
    {
        m_fraction = fraction;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintBar(painter, QRectF(rect()), m_fraction);
    }

private:
    qreal m_fraction = 0;
};

ModelStatusDetail::ModelStatusDetail(const ModelStatus &status,
                                     const std::optional<QString> &failureReason, QWidget *parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint), m_status(status),
      m_failureReason(failureReason)
{
    // A tooltip window: shown without taking focus, keyboard or mouse grab.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);

    m_title = new design::PaddedLabel(
        QString(),
        design::PaddedLabel::oneLine(13.5, AppTheme::emphasisWeight, AppTheme::textPrimary));
    // Created without a parent, like the labels; adding them to the layouts below gives them one.
    m_progress = new QWidget;
    m_bar = new ProgressBar(m_progress);
    design::PaddedLabel::Look percentLook =
        design::PaddedLabel::oneLine(11.5, AppTheme::bodyWeight, AppTheme::textTertiary);
    percentLook.monospacedDigits = true;
    m_percent = new design::PaddedLabel(QString(), percentLook);
    auto *progress = new QVBoxLayout(m_progress);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(4);
    progress->addWidget(m_bar);
    progress->addWidget(m_percent);
    m_description = new design::SpacedText(QString(), design::designFont(12.5), 1.55 * 12.5,
                                           [] { return AppTheme::textSecondary.current(); });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(8);
    column->addWidget(m_title);
    column->addWidget(m_progress);
    column->addWidget(m_description);
    // Needs the widgets and the layout in place, since it fills the former and measures the
    // latter.
    refresh();
    connect(&design::Appearance::shared(), &design::Appearance::schemeChanged, this,
            qOverload<>(&QWidget::update));
}

void ModelStatusDetail::setStatus(const ModelStatus &status,
                                  const std::optional<QString> &failureReason)
{
    m_status = status;
    m_failureReason = failureReason;
    refresh();
}

QString ModelStatusDetail::title(const ModelStatus &status)
{
    switch (status.kind()) {
    case Kind::downloading:
    case Kind::idle:
    case Kind::loading:
        return QStringLiteral("검색 준비 중");
    // Shares its title with ready because searching by meaning already works at this stage; only
    // the description tells them apart.
    case Kind::refining:
    case Kind::ready:
        return QStringLiteral("검색 준비됨");
    case Kind::failed:
        return QStringLiteral("검색을 쓸 수 없어요");
    }
    return {};
}

QString ModelStatusDetail::description(const ModelStatus &status,
                                       const std::optional<QString> &failureReason)
{
    switch (status.kind()) {
    case Kind::downloading:
        return QStringLiteral(
            "처음 한 번만 받는 거예요. 기기 안에서 메모를 찾고 고르는 데 쓰는 모델인데, 커서 몇 분 "
            "걸릴 수 있어요. 받는 동안에도 메모 저장과 정리는 그대로 되고, 검색은 낱말로 찾아요. "
            "먼저 받는 모델이 끝나면 뜻으로도 찾고 위키 연결이 켜져요.");
    case Kind::refining:
        return QStringLiteral(
            "뜻으로 찾기와 위키 연결은 켜졌어요. 찾은 것 가운데 알맞은 근거를 고르는 모델을 마저 "
            "받는 중이에요. 다 받으면 답변이 근거를 더 잘 골라요.");
    case Kind::idle:
    case Kind::loading:
        return QStringLiteral("검색 모델을 여는 중이에요. 처음에는 조금 걸릴 수 있어요.");
    case Kind::ready:
        return QStringLiteral("메모와 위키를 뜻으로 찾을 수 있어요.");
    case Kind::failed:
        // The fixed sentence is appended after a space, so the reason should read as a complete
        // sentence. Without a reason the general text is used.
        if (failureReason)
            return *failureReason + QStringLiteral(" 메모 저장과 정리는 그대로 돼요.");
        return QStringLiteral(
            "검색 모델을 받거나 열지 못했어요. 인터넷 연결을 확인하고 앱을 다시 열면 끊긴 "
            "자리부터 이어 받아요. 메모 저장과 정리는 그대로 돼요.");
    }
    return {};
}

QString ModelStatusDetail::percentText(const ModelStatus &status)
{
    return QString::number(status.percent()) + QLatin1Char('%');
}

QString ModelStatusDetail::shownTitle() const
{
    return m_title->text();
}

QString ModelStatusDetail::shownDescription() const
{
    return m_description->text();
}

QString ModelStatusDetail::shownPercent() const
{
    // The label keeps a percentage even while its row is hidden, so the row is checked first.
    return showsProgress() ? m_percent->text() : QString();
}

bool ModelStatusDetail::showsProgress() const
{
    // isHidden() looks at the widget's own flag, not at its parents, so the answer also holds
    // before the popover is on screen.
    return !m_progress->isHidden();
}

void ModelStatusDetail::refresh()
{
    m_title->setText(title(m_status));
    m_progress->setHidden(!m_status.hasProgress());
    m_bar->setFraction(m_status.clampedProgress());
    m_percent->setText(percentText(m_status));
    m_description->setText(description(m_status, m_failureReason));
    // The texts and the hidden row have just changed, so the layout is brought up to date before
    // it is measured. The width is fixed and the height follows from how the description wraps in
    // it.
    layout()->activate();
    setFixedSize(fixedWidth, layout()->totalHeightForWidth(fixedWidth));
}

void ModelStatusDetail::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    design::paintCard(painter, QRectF(rect()), 10, AppTheme::border.current());
}

} // namespace quorlin::ui::window
