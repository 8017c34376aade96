#pragma once

#include "ui/design/behaviour/fadeprogress.h"
#include "ui/design/containers/quorlintoast.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

namespace quorlin::platform {
class DelayedCalls;
}

namespace quorlin::ui::editors {

// The confirmation shown after a copy, over the bottom of a host widget: a success toast with a
// check, centred, 26 points above the host's bottom edge. Setting a message shows it; the toast
// hides itself 2.4 s after it is first drawn, not after the call: a GUI thread busy with other
// work may draw it seconds later, and the user must still see it for its whole time. A message
// set while a hide is waiting replaces the text but does not move the hide, and setting the same
// message again changes nothing. The toast enters and leaves sliding from the bottom edge with a
// fade (the standard animation; at once while instant animations are on).
//
// Threads: GUI thread only. The host must outlive nothing here: the toast is its child, and the
// waiting hide is bound to this object.
class CopyToast : public QObject {
    Q_OBJECT

public:
    static constexpr int bottomMargin = 26;
    static constexpr int hideAfterMs = 2400;

    CopyToast(QWidget *host, platform::DelayedCalls &delayedCalls);
    ~CopyToast() override;

    // Shows message, or removes the toast at once when none.
    void setMessage(const std::optional<QString> &message);
    const std::optional<QString> &message() const { return m_message; }
    // The toast on screen (also while it leaves), or null.
    design::QuorlinToast *toast() const { return m_toast; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    // Starts the wait for the hide, unless one is already waiting.
    void waitToHide();

    QPointer<QWidget> m_host;
    platform::DelayedCalls &m_delayedCalls;
    design::FadeProgress *m_fade; // child
    std::optional<QString> m_message;
    QPointer<design::QuorlinToast> m_toast;
    bool m_hideWaiting = false;
};

// Puts the plain-text form of a Markdown note (markdown::markdownPlainText) on the clipboard.
// GUI thread only.
void copyMarkdownAsPlainText(const QString &markdown);

} // namespace quorlin::ui::editors
