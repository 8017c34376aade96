/*
 * Builds the popover that explains the search model's state. The static functions turn a status
 * into title, percentage and description; the constructor and setStatus both end in refresh, which
 * writes those texts into the widgets and then fits the window's height to them. The frame is
 * painted by hand in paintEvent, behind the child widgets.
 */
#include "ui/window/status/modelstatusdetail.h"

#include "ui/design/theme/appearance.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/labels/spacedtext.h"
#include "ui/design/theme/themedwidgets.h"
#include "ui/window/status/modelstatusindicator.h"
#include "ui/window/status/modelstatusprogressbar.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quorlin::ui::window {

using search::ModelStatus;
using design::AppTheme;

void ModelStatusDetail::paintProgress(QPainter &painter, const QRectF &rect, qreal fraction)
{
    // Half the height as radius makes the ends semicircles. In a rect 100 wide and 4 high the
    // radius is 2, and a fraction of 0.45 fills 45 from the left. Nothing here caps fraction, so
    // callers must keep it at 1 or below.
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

ModelStatusDetail::ModelStatusDetail(const ModelStatus &status,
                                     const std::optional<QString> &failureReason, QWidget *parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint), m_status(status),
      m_failureReason(failureReason)
{
    // A tooltip window: shown without taking focus, keyboard or mouse grab.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The card is the only background painted, so whatever it leaves uncovered shows the desktop.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);

    m_title = new design::PaddedLabel(
        QString(),
        design::PaddedLabel::oneLine(13.5, AppTheme::emphasisWeight, AppTheme::textPrimary));
    // Bar and percentage share one container, so hiding it removes both from the column, along
    // with their spacing.
    m_progress = new QWidget;
    m_bar = new ModelStatusProgressBar(m_progress);
    design::PaddedLabel::Look percentLook =
        design::PaddedLabel::oneLine(11.5, AppTheme::bodyWeight, AppTheme::textTertiary);
    // Digits of equal width keep the number from jittering as it counts up.
    percentLook.monospacedDigits = true;
    m_percent = new design::PaddedLabel(QString(), percentLook);
    auto *progress = new QVBoxLayout(m_progress);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(4);
    progress->addWidget(m_bar);
    progress->addWidget(m_percent);
    // The colour is passed as a function, not a value, so it can be read afresh after a scheme
    // change.
    m_description = new design::SpacedText(QString(), design::designFont(12.5), 1.55 * 12.5,
                                           [] { return AppTheme::textSecondary.current(); });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(8);
    column->addWidget(m_title);
    column->addWidget(m_progress);
    column->addWidget(m_description);
    // Must follow the building of the column: it writes to every label and measures the layout.
    refresh();
    // paintEvent reads the border colour at each paint, so a repaint is enough to follow the
    // scheme.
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
    // With no default case, compilers can warn when a new kind is left out; the empty string after
    // the switch only serves a value outside the enumeration.
    switch (status.kind()) {
    case ModelStatus::Kind::downloading:
    case ModelStatus::Kind::idle:
    case ModelStatus::Kind::loading:
        return QStringLiteral("검색 준비 중");
    case ModelStatus::Kind::refining:
    case ModelStatus::Kind::ready:
        return QStringLiteral("검색 준비됨");
    case ModelStatus::Kind::failed:
        return QStringLiteral("검색을 쓸 수 없어요");
    }
    return {};
}

QString ModelStatusDetail::description(const ModelStatus &status,
                                       const std::optional<QString> &failureReason)
{
    switch (status.kind()) {
    case ModelStatus::Kind::downloading:
        return QStringLiteral(
            "처음 한 번만 받는 거예요. 기기 안에서 메모를 찾고 고르는 데 쓰는 모델인데, 커서 몇 분 "
            "걸릴 수 있어요. 받는 동안에도 메모 저장과 정리는 그대로 되고, 검색은 낱말로 찾아요. "
            "먼저 받는 모델이 끝나면 뜻으로도 찾고 위키 연결이 켜져요.");
    case ModelStatus::Kind::refining:
        return QStringLiteral(
            "뜻으로 찾기와 위키 연결은 켜졌어요. 찾은 것 가운데 알맞은 근거를 고르는 모델을 마저 "
            "받는 중이에요. 다 받으면 답변이 근거를 더 잘 골라요.");
    case ModelStatus::Kind::idle:
    case ModelStatus::Kind::loading:
        return QStringLiteral("검색 모델을 여는 중이에요. 처음에는 조금 걸릴 수 있어요.");
    case ModelStatus::Kind::ready:
        return QStringLiteral("메모와 위키를 뜻으로 찾을 수 있어요.");
    case ModelStatus::Kind::failed:
        // A given reason replaces the general advice, and the sentence added to it starts with a
        // space to separate the two. An empty reason still counts as given.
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
    // refresh fills the label for every status, even while it is hidden, so its text alone does
    // not tell whether a percentage is shown.
    return showsProgress() ? m_percent->text() : QString();
}

bool ModelStatusDetail::showsProgress() const
{
    // isHidden reports the container's own flag. isVisible would also be false whenever the
    // popover itself is not on screen.
    return !m_progress->isHidden();
}

void ModelStatusDetail::refresh()
{
    m_title->setText(title(m_status));
    // Has to come before the measuring below, since the layout leaves hidden widgets out of the
    // height.
    m_progress->setHidden(!m_status.hasProgress());
    m_bar->setFraction(m_status.clampedProgress());
    m_percent->setText(percentText(m_status));
    m_description->setText(description(m_status, m_failureReason));
    // Changed texts only schedule a new layout; this runs it now, so the height below is taken
    // from the current content.
    layout()->activate();
    // The height depends on how the description wraps: of the 260 width, 14 of padding on each
    // side leaves 232 for text. Fixing the size anew lets the popover shrink as well as grow
    // between statuses.
    setFixedSize(fixedWidth, layout()->totalHeightForWidth(fixedWidth));
}

void ModelStatusDetail::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    design::paintCard(painter, QRectF(rect()), 10, AppTheme::border.current());
}

} // namespace quorlin::ui::window
