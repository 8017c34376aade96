/*
 * Shows one toast at a time over the host and drives its position and opacity from a single fade
 * value. setMessage() creates the toast and turns the fade on; the toast's first drawing starts
 * the wait, which ends in setMessage() with no text. That only turns the fade off: the toast is
 * deleted in the fade's change handler once it has left.
 */
#include "ui/editors/copytoast.h"

#include "markdown/markdownplaintext.h"
#include "platform/delayedcalls.h"
#include "platform/threading.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/containers/quorlintoast.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <chrono>

namespace quorlin::ui::editors {

CopyToast::CopyToast(QWidget *host, platform::DelayedCalls &delayedCalls)
    : QObject(host), m_host(host), m_delayedCalls(delayedCalls),
      m_fade(new design::FadeProgress(this, design::AppTheme::standardAnimation))
{
    Q_ASSERT(host);
    host->installEventFilter(this);
    connect(m_fade, &design::FadeProgress::changed, this, [this] {
        // Zero alone is not enough: a toast just starting to enter is at zero too, but its fade is
        // on.
        if (m_fade->value() <= 0 && !m_fade->isOn()) {
            delete m_toast.data();
            return;
        }
        place();
    });
}

CopyToast::~CopyToast()
{
    // The toast is the host's child, not this object's, so it would stay behind. The pointer is
    // null if the host deleted it first.
    delete m_toast.data();
}

void CopyToast::setMessage(const std::optional<QString> &message)
{
    Q_ASSERT(quorlin::isGuiThread());
    // A hide clears m_message, so the same text can be shown again afterwards.
    if (message == m_message)
        return;
    m_message = message;
    if (!message || !m_host) {
        // It leaves by sliding to the bottom edge as it fades; gone at once without animations.
        m_fade->setOn(false);
        return;
    }
    delete m_toast.data();
    m_toast = new design::QuorlinToast(*message, true, design::QuorlinToast::Kind::success, m_host);
    m_fade->setOn(true);
    place();
    m_toast->show();
    m_toast->raise();
    connect(m_toast, &design::QuorlinToast::firstDrawn, this, &CopyToast::waitToHide);
}

void CopyToast::waitToHide()
{
    // Each replacement toast connects its own firstDrawn, so this can run again while a hide is
    // pending.
    if (m_hideWaiting)
        return;
    m_hideWaiting = true;
    m_delayedCalls.callLater(std::chrono::milliseconds(hideAfterMs), this, [this] {
        m_hideWaiting = false;
        setMessage(std::nullopt);
    });
}

bool CopyToast::eventFilter(QObject *watched, QEvent *event)
{
    // The position is computed from the host's size, so a resize has to place the toast again.
    if (watched == m_host && event->type() == QEvent::Resize)
        place();
    return QObject::eventFilter(watched, event);
}

void CopyToast::place()
{
    if (!m_toast || !m_host)
        return;
    // Leaves 16 on each side: a host 300 wide allows at most 268. The inner max keeps a host
    // narrower than 32 from giving a negative width.
    const int width = std::min(m_toast->sizeHint().width(), std::max(0, m_host->width() - 32));
    const int height = m_toast->heightForWidth(width);
    // Shown: 26 above the bottom edge; on the way in or out it slides from below that edge.
    const qreal shown = m_fade->value();
    const int restingTop = m_host->height() - bottomMargin - height;
    // With a toast 40 high the way is 66: at 0.5 it sits 33 below its resting place, at 0 its top
    // is the host's bottom edge.
    const int top = restingTop + qRound((1 - shown) * (bottomMargin + height));
    m_toast->setGeometry((m_host->width() - width) / 2, top, width, height);
    // The toast's own opacity keeps its shadow, which an opacity effect would replace.
    m_toast->setOpacity(shown);
}

void copyMarkdownAsPlainText(const QString &markdown)
{
    QGuiApplication::clipboard()->setText(markdown::markdownPlainText(markdown));
}

} // namespace quorlin::ui::editors
