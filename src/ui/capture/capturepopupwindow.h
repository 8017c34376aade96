#pragma once

#include <QPointer>
#include <QSize>
#include <QWidget>

namespace quorlin::capture {
class DialogEscapeRelay;
}

namespace quorlin::ui::captureui {

// The floating window of one capture popup: frameless, above other programs' windows, kept off
// the task bar, with a translucent background so the dialog shell's rounded corners show the
// desktop. It never closes itself: Escape, and a close asked by the window manager (Alt+F4, a
// close button), each count one press on the popup's relay, and the view inside decides. Only
// closeNow() closes it. It cannot be resized below its minimum.
//
// GUI thread only.
class CapturePopupWindow : public QWidget {
    Q_OBJECT

public:
    // Takes ownership of content, which fills the window. relay may be null.
    CapturePopupWindow(QWidget *content, quorlin::capture::DialogEscapeRelay *relay,
                       QSize minimum);

    QWidget *content() const { return m_content; }
    // Closes and deletes the window later; no press is counted.
    void closeNow();

Q_SIGNALS:
    // The window left the screen for any reason (closed, hidden by someone, destroyed).
    void gone();

protected:
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *m_content;
    QPointer<quorlin::capture::DialogEscapeRelay> m_relay;
    bool m_closing = false;
};

} // namespace quorlin::ui::captureui
