#include "ui/capture/capturepopupwindow.h"

#include "capture/dialogescaperelay.h"

#include <QCloseEvent>
#include <QShortcut>
#include <QVBoxLayout>

namespace quorlin::ui::captureui {

CapturePopupWindow::CapturePopupWindow(QWidget *content,
                                       quorlin::capture::DialogEscapeRelay *relay, QSize minimum)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_content(content), m_relay(relay)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setObjectName(QStringLiteral("capturePopup"));
    setMinimumSize(minimum);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The window's size is the controller's (remembered or default); the shell clips what
    // does not fit instead of growing the window.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addWidget(content);
    // A window shortcut, so the editor inside (which ignores Escape) never swallows it.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        if (m_relay)
            m_relay->press();
    });
}

void CapturePopupWindow::closeNow()
{
    m_closing = true;
    close();
    deleteLater();
}

void CapturePopupWindow::closeEvent(QCloseEvent *event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    // The window manager asked (Alt+F4, a close button): the same as Escape, so unsaved work
    // gets its confirmation and an empty popup closes through its view.
    event->ignore();
    if (m_relay)
        m_relay->press();
}

void CapturePopupWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Minimised, or hidden by the window manager or a program: the popup is gone either way.
    if (!event->spontaneous() || !isVisible())
        Q_EMIT gone();
}

} // namespace quorlin::ui::captureui
