#pragma once

#include <QWidget>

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
// wrapped. Keeps no state: it follows the controller at once.
//
// Threads: GUI thread only.
class SignInCard : public QWidget {
    Q_OBJECT

public:
    static const QString buttonTitle;
    static const QString waitingText;
    static const QString cancelText;

    // auth must outlive the card.
    SignInCard(services::AuthController &auth, bool fillsWidth, QWidget *parent = nullptr);

    design::GoogleSignInButton *signInButton() const { return m_button; }
    QWidget *waitingLine() const { return m_waiting; }
    design::QuorlinButton *cancelButton() const { return m_cancel; }
    design::SpacedText *errorLabel() const { return m_error; }

private:
    void refresh();

    services::AuthController &m_auth;
    design::GoogleSignInButton *m_button = nullptr;
    QWidget *m_waiting = nullptr;
    design::QuorlinButton *m_cancel = nullptr;
    design::SpacedText *m_error = nullptr;
};

} // namespace quorlin::ui::settings
