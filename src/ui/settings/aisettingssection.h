#pragma once

#include "services/aikeycheck.h"
#include "ui/design/containers/quorlinsettings.h"
#include "ui/design/theme/themecolor.h"

#include <functional>
#include <optional>

class QLineEdit;

namespace quorlin::services {
class AuthController;
}
namespace quorlin::ui::design {
class DotView;
class PaddedLabel;
class SpacedText;
class QuorlinButton;
} // namespace quorlin::ui::design

namespace quorlin::ui::settings {

// The AI page: the route in use (own key, account, none), the own OpenAI key field with "저장",
// and the stored key's status ("확인됨 · ", "저장됨 · ", "저장됨(모델 사용 불가) · ",
// "저장됨(확인 못 함) · " with the masked key) with "다시 확인" and "삭제".
//
// Save trims the typed key (blank: nothing; while a check runs: nothing), checks it on a worker
// and stores it in the keyring ("openai_api_key") unless the check rejected it; a stored key
// clears the field and posts "aiSettingsChanged" (the engines rebuild on it). A keyring that
// refuses the key leaves the field and the status as they were. Re-check stores nothing; delete
// removes the key and posts "aiSettingsChanged". The check goes on when the page is left: a key
// it accepts is still stored.
//
// Threads: GUI thread only; the check and the keyring write run on a worker.
class AISettingsSection : public design::QuorlinSettingsSection {
    Q_OBJECT

public:
    using CheckKey = std::function<services::AIKeyCheck::Result(const QString &key, const QString &modelId)>;
    // Where the key is kept: the keyring item "openai_api_key" unless a test replaces a step.
    struct Keyring {
        std::function<std::optional<QString>()> read;
        std::function<bool(const QString &key)> save; // any thread
        std::function<bool()> remove;
    };
    static Keyring programKeyring();

    static const QString modelId;
    static const QString noKeyText;
    static const QString checkingText;

    // "••••" for fewer than 9 characters, else the first 3, "••••" and the last 4 (characters as
    // the user sees them).
    static QString maskedKey(const QString &key);
    // The status line for a stored key's mask and the last check.
    static QString statusText(const std::optional<QString> &masked,
                              const std::optional<services::AIKeyCheck::Result> &result, bool checking);

    // auth must outlive the section; checkKey empty: AIKeyCheck::check.
    AISettingsSection(services::AuthController &auth, CheckKey checkKey, Keyring keyring = programKeyring(),
                      QWidget *parent = nullptr);

    QLineEdit *keyField() const { return m_field; }
    design::QuorlinButton *saveButton() const { return m_save; }
    design::QuorlinButton *recheckButton() const { return m_recheck; }
    design::QuorlinButton *deleteButton() const { return m_delete; }
    design::SpacedText *modeLabel() const { return m_mode; }
    design::PaddedLabel *statusLabel() const { return m_status; }
    design::SpacedText *messageLabel() const { return m_message; }
    bool isChecking() const { return m_checking; }
    const std::optional<services::AIKeyCheck::Result> &checkResult() const { return m_result; }

    void save();
    void recheck();
    void removeKey();

Q_SIGNALS:
    // A check started from this section ended (after its keyring write, if any).
    void checkFinished();

private:
    void load();
    void refresh();

    services::AuthController &m_auth;
    CheckKey m_checkKey;
    Keyring m_keyring;
    std::optional<QString> m_savedMasked;
    std::optional<services::AIKeyCheck::Result> m_result;
    bool m_checking = false;

    design::DotView *m_modeDot = nullptr;
    design::SpacedText *m_mode = nullptr;
    QLineEdit *m_field = nullptr;
    design::QuorlinButton *m_save = nullptr;
    design::DotView *m_statusDot = nullptr;
    design::PaddedLabel *m_status = nullptr;
    design::QuorlinButton *m_recheck = nullptr;
    design::QuorlinButton *m_delete = nullptr;
    design::SpacedText *m_message = nullptr;
    design::ThemeColor m_messageColor;
};

} // namespace quorlin::ui::settings
