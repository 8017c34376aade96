#pragma once

#include "ui/design/controls/copyfield.h"

#include <QWidget>

class QLineEdit;

namespace quorlin::services {
class AuthController;
}
namespace quorlin::ui::design {
class GoogleSignInButton;
class SpacedText;
class QuorlinButton;
} // namespace quorlin::ui::design

namespace quorlin::ui::settings {

// Where signing in starts and a sign-in in progress is abandoned: the Google button ("Google
// 계정으로 계속", disabled while the controller works) or, while the browser is open, the
// waiting line with "취소"; under either, the controller's last error in the danger colour,
// wrapped. When no browser could be opened for the sign-in, the address follows under the
// error, selectable, with "주소 복사" that puts it on the clipboard. Keeps no state: it follows
// the controller at once.
//
// Threads: GUI thread only.
class SignInCard : public QWidget {
    Q_OBJECT

public:
    static const QString buttonTitle;
    static const QString waitingText;
    static const QString cancelText;
    static const QString copyAddressText;

    // auth must outlive the card.
    SignInCard(services::AuthController &auth, bool fillsWidth, QWidget *parent = nullptr);

    design::GoogleSignInButton *signInButton() const { return m_button; }
    QWidget *waitingLine() const { return m_waiting; }
    design::QuorlinButton *cancelButton() const { return m_cancel; }
    design::SpacedText *errorLabel() const { return m_error; }
    // The address line: its read-only field and copy button, hidden while a browser took it.
    QWidget *addressLine() const { return m_address; }
    QLineEdit *addressField() const { return m_addressField; }
    design::QuorlinButton *copyAddressButton() const { return m_copyAddress; }

private:
    void refresh();

    services::AuthController &m_auth;
    design::GoogleSignInButton *m_button = nullptr;
    QWidget *m_waiting = nullptr;
    design::QuorlinButton *m_cancel = nullptr;
    design::SpacedText *m_error = nullptr;
    design::CopyField *m_address = nullptr;
    QLineEdit *m_addressField = nullptr;
    design::QuorlinButton *m_copyAddress = nullptr;
};

} // namespace quorlin::ui::settings
