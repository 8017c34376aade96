#pragma once

#include "services/planusage.h"
#include "ui/design/containers/quorlinsettings.h"
#include "ui/design/theme/themecolor.h"

#include <QLocale>
#include <QPointer>

#include <optional>

#include <QMessageBox>

namespace quorlin::platform {
class DelayedCalls;
}
namespace quorlin::services {
class AccountDeletion;
class AuthController;
class PlanUsageLoader;
} // namespace quorlin::services

namespace quorlin::ui::design {
class QuorlinButton;
}

namespace quorlin::ui::settings {

class SignInCard;

// The account page. Signed in: "로그인됨" with the e-mail (or "Quorlin 계정") and "로그아웃";
// "계정 삭제" with its confirmation ("Quorlin 계정을 삭제할까요?"), "지우는 중…" while it runs and
// the failure as the row's caption; then the plan and the month's and today's usage (figures
// already shown stay during a reload; "사용량을 읽는 중…" only without figures; the load error
// with "다시 시도" only without figures and load). Signed out or signing in: the sign-in row with
// the SignInCard. Last, in every state, the controller's sign-in error.
//
// Usage loads when the page is made, at every sign-in state change, 2 s after every
// "chatResponseCompleted" or "sourceProcessed", and on "다시 시도".
//
// Threads: GUI thread only.
class AccountSettingsSection : public design::QuorlinSettingsSection {
    Q_OBJECT

public:
    static const QString deleteTitle;
    static const QString deleteMessage;
    static const QString deleteCaption;
    static constexpr int usageReloadDelayMs = 2000;

    // One usage line: its label, its value text and the bar's fraction (none: no bar).
    struct UsageLine {
        QString label;
        QString value;
        std::optional<double> fraction;
        bool operator==(const UsageLine &other) const = default;
    };
    // "이번 달" and "오늘" of usage; token counts grouped as locale groups digits, requests and the
    // percentage (floored) plain.
    static QList<UsageLine> usageLines(const services::PlanUsage &usage, const QLocale &locale = QLocale());
    // The bar's colour: danger from 1, warning from 0.8, else the accent.
    static design::ThemeColor barColor(double fraction);

    // Every object must outlive the section.
    AccountSettingsSection(services::AuthController &auth, services::PlanUsageLoader &planUsage,
                           services::AccountDeletion &deletion, platform::DelayedCalls &calls,
                           QWidget *parent = nullptr);

    // The parts shown now, for tests; null when not shown.
    design::QuorlinButton *signOutButton() const { return m_signOut; }
    design::QuorlinButton *deleteButton() const { return m_delete; }
    design::QuorlinButton *retryButton() const { return m_retry; }
    SignInCard *signInCard() const { return m_card; }
    QMessageBox *deleteConfirmation() const { return m_confirm; }
    bool isDeletingAccount() const { return m_deleting; }

private:
    void rebuild();
    void loadUsage();
    void confirmDeletion();
    void deleteAccount();
    QWidget *usageBlock(const services::PlanUsage &usage);

    services::AuthController &m_auth;
    services::PlanUsageLoader &m_planUsage;
    services::AccountDeletion &m_deletion;
    platform::DelayedCalls &m_calls;
    bool m_deleting = false;
    std::optional<QString> m_deleteError;

    design::QuorlinButton *m_signOut = nullptr;
    design::QuorlinButton *m_delete = nullptr;
    design::QuorlinButton *m_retry = nullptr;
    SignInCard *m_card = nullptr;
    QPointer<QMessageBox> m_confirm;
};

} // namespace quorlin::ui::settings
