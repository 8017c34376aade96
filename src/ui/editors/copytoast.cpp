#include "ui/editors/copytoast.h"

#include "markdown/markdownplaintext.h"
#include "platform/delayedcalls.h"
#include "ui/design/quorlintoast.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <chrono>

namespace quorlin::ui::editors {

CopyToast::CopyToast(QWidget *host, platform::DelayedCalls &delayedCalls)
    : QObject(host), m_host(host), m_delayedCalls(delayedCalls)
{
    Q_ASSERT(host);
    host->installEventFilter(this);
}

CopyToast::~CopyToast()
{
    delete m_toast.data();
}

void CopyToast::setMessage(const std::optional<QString> &message)
{
    if (message == m_message)
        return;
    m_message = message;
    delete m_toast.data();
    if (!message || !m_host)
        return;
    m_toast = new design::QuorlinToast(*message, true, design::QuorlinToast::Kind::success, m_host);
    place();
    m_toast->show();
    m_toast->raise();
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
    if (watched == m_host && event->type() == QEvent::Resize)
        place();
    return QObject::eventFilter(watched, event);
}

void CopyToast::place()
{
    if (!m_toast || !m_host)
        return;
    const int width = std::min(m_toast->sizeHint().width(), std::max(0, m_host->width() - 32));
    const int height = m_toast->heightForWidth(width);
    m_toast->setGeometry((m_host->width() - width) / 2, m_host->height() - bottomMargin - height,
                         width, height);
}

void copyMarkdownAsPlainText(const QString &markdown)
{
    QGuiApplication::clipboard()->setText(markdown::markdownPlainText(markdown));
}

} // namespace quorlin::ui::editors
