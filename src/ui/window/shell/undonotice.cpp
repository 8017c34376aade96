/*
 * Shows a toast with an undo button at the bottom of a window while a deletion can be undone and
 * this window is the receiving one. Changes to the deletions and to the application's focus window
 * both lead to refresh(), which compares the wanted message with the shown one and rebuilds the
 * pair or starts the slide out. slide() then animates position and opacity together, and the event
 * filter keeps the notice placed and stacked as the window changes.
 */
#include "ui/window/shell/undonotice.h"

#include "app/undoabledeletion.h"
#include "platform/threading.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/containers/quorlintoast.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QWindow>

namespace quorlin::ui::window {

using design::AppTheme;

const QString UndoNotice::undoText = QStringLiteral("되돌리기");

UndoNotice::UndoNotice(app::UndoableDeletion &deletions, std::function<bool()> isReceiving,
                       QWidget *window, QWidget *slot)
    : QWidget(window), m_deletions(deletions), m_isReceiving(std::move(isReceiving)), m_slot(slot)
{
    Q_ASSERT(isGuiThread());
    Q_ASSERT(window);
    setObjectName(QStringLiteral("undoNotice"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    hide();
    window->installEventFilter(this);
    if (slot) {
        slot->installEventFilter(this);
        raise();
    }
    connect(&m_deletions, &app::UndoableDeletion::changed, this, &UndoNotice::refresh);
    // Which window receives changes with every activation anywhere in the application.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &UndoNotice::refresh);
}

// Centred horizontally: in a window 1000 wide, a notice 300 wide starts at x = 350.
QRect UndoNotice::restingGeometry() const
{
    const QSize size = sizeHint();
    const QWidget *window = parentWidget();
    return QRect(QPoint((window->width() - size.width()) / 2,
                        window->height() - bottomDistance - size.height()),
                 size);
}

void UndoNotice::refresh()
{
    const std::optional<QString> &message = m_deletions.message();
    const bool shows = message && m_isReceiving && m_isReceiving();
    if (!shows) {
        // A null shown message means the notice is already leaving, so repeated refreshes do not
        // restart the slide out.
        if (isVisible() && !m_shownMessage.isNull())
            slide(false);
        m_shownMessage = QString();
        return;
    }
    // Focus changes call this often; an unchanged message must not replay the slide in.
    if (*message == m_shownMessage && isVisible())
        return;
    m_shownMessage = *message;
    // The running slide animates the parts about to go.
    if (m_slide)
        m_slide->stop();
    // Deleting the old pair also takes it out of the row, so the new toast and button do not line
    // up beside it.
    delete m_toast;
    delete m_undo;
    m_toast = new design::QuorlinToast(*message, true, design::QuorlinToast::Kind::success, this);
    m_undo = new design::QuorlinButton(undoText, design::QuorlinButtonStyle::solid(12.5), this);
    connect(m_undo, &QAbstractButton::clicked, &m_deletions, &app::UndoableDeletion::undo);
    auto *row = static_cast<QHBoxLayout *>(layout());
    row->addWidget(m_toast, 0, Qt::AlignVCenter);
    row->addWidget(m_undo, 0, Qt::AlignVCenter);
    // slide() measures sizeHint() right away, so the new pair has to be laid out first.
    row->activate();
    slide(true);
}

void UndoNotice::slide(bool in)
{
    // A slide stopped midway does not emit finished, so an interrupted slide out cannot hide the
    // notice that is now coming in.
    if (m_slide)
        m_slide->stop();
    const QRect rest = restingGeometry();
    const QPoint below(rest.x(), parentWidget()->height());
    const int durationMs = AppTheme::durationMs(AppTheme::fadeAnimation);
    setGeometry(rest);
    if (in)
        show();
    // With no duration the end state is set directly, clearing any fade left by a stopped slide.
    if (durationMs <= 0) {
        m_toast->setOpacity(1);
        m_undo->setGraphicsEffect(nullptr);
        setVisible(in);
        return;
    }
    // Each part fades by itself: an opacity effect on the whole notice would have to paint the
    // toast's own shadow effect inside it, which Qt cannot do.
    auto *buttonFade = new QGraphicsOpacityEffect(m_undo);
    m_undo->setGraphicsEffect(buttonFade);
    auto *group = new QParallelAnimationGroup(this);
    auto *move = new QPropertyAnimation(this, "pos", group);
    auto *toastOpacity = new QPropertyAnimation(m_toast, "opacity", group);
    auto *buttonOpacity = new QPropertyAnimation(buttonFade, "opacity", group);
    for (QPropertyAnimation *animation : {move, toastOpacity, buttonOpacity}) {
        animation->setDuration(durationMs);
        animation->setEasingCurve(AppTheme::fadeAnimation.easingCurve());
    }
    // In a window 800 high, the slide in starts at y = 800, just past the bottom edge, and the
    // slide out ends there.
    move->setStartValue(in ? below : rest.topLeft());
    move->setEndValue(in ? rest.topLeft() : below);
    for (QPropertyAnimation *opacity : {toastOpacity, buttonOpacity}) {
        opacity->setStartValue(in ? 0.0 : 1.0);
        opacity->setEndValue(in ? 1.0 : 0.0);
    }
    m_slide = group;
    connect(group, &QAbstractAnimation::finished, this, [this, in] {
        m_undo->setGraphicsEffect(nullptr);
        if (!in)
            hide();
    });
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

bool UndoNotice::eventFilter(QObject *watched, QEvent *event)
{
    // The window restacks its overlays by raising each in turn: follow the slot.
    if (watched == m_slot && event->type() == QEvent::ZOrderChange)
        raise();
    // During a slide the animation owns the position, and moving the notice here would work
    // against it.
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()
        && (!m_slide || m_slide->state() != QAbstractAnimation::Running))
        setGeometry(restingGeometry());
    return QWidget::eventFilter(watched, event);
}

} // namespace quorlin::ui::window
