#pragma once

#include "platform/delayedcalls.h"
#include "ui/onboarding/onboardingstep.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quorlin::capture {
class PermissionsModel;
}
namespace quorlin::services {
class AuthController;
}

namespace quorlin::ui::onboarding {

// What the onboarding card does, without widgets: the current step, the navigation bar's
// buttons and their actions, completion and the permission watch.
//
// First run: the stored "onboardingStepID" is the current step, so every card of every window
// shows the same step, and a restart resumes there. start() resolves the start step (stored at
// once) and removes the legacy "onboardingStep". Completion needs a signed-in user; it stores
// "hasCompletedOnboarding", counts "onboarding_done", puts "onboardingStepID" back to "welcome"
// and dismisses. Signing in while the card is active completes it at any step.
// Tour: the step lives here only, starts at welcome, and nothing is stored or completed.
//
// The permissions are re-read once a second only while a first-run card shows the permission
// step, and when the program becomes active there; stop() ends that for good.
//
// Every change of a stored value (any key) bumps shortcutRevision(), so pages that show stored
// shortcuts read them again.
//
// GUI thread only.
class OnboardingFlow : public QObject {
    Q_OBJECT

public:
    static constexpr const char *completedKey = "hasCompletedOnboarding";
    static constexpr const char *stepKey = "onboardingStepID";
    static constexpr const char *legacyStepKey = "onboardingStep";
    static constexpr const char *capturePrimedKey = "screenCapturePrimed";
    static constexpr std::chrono::milliseconds pollInterval{1000};

    static const QString closeText;  // "닫기"
    static const QString laterText;  // "나중에"
    static const QString backText;   // "이전"
    static const QString nextText;   // "계속"
    static const QString startText;  // "시작하기"

    struct Setup {
        OnboardingMode mode = OnboardingMode::firstRun;
        // The first run begins at ready and offers no way back (a returning user signed out).
        bool startAtSignIn = false;
        services::AuthController *auth = nullptr;         // required; outlives the flow
        capture::PermissionsModel *permissions = nullptr; // required; outlives the flow
        platform::DelayedCalls *calls = nullptr;          // null: the system's
        // Counts "onboarding_done" (the program's recorder already skips it when switched off).
        std::function<void()> recordCompletion;
        // Raises the system's one-time screen-capture confirmation; empty: X11 asks nothing.
        std::function<void()> primeScreenCapture;
    };

    // What the navigation bar shows for the current mode and step.
    struct Navigation {
        enum class Left { none, close, later };
        enum class Forward { next, close, start };
        Left left = Left::none;
        bool back = false;
        Forward forward = Forward::next;
        bool forwardEnabled = true;
        // Escape dismisses (the tour only).
        bool escapeCloses = false;
        friend bool operator==(const Navigation &, const Navigation &) = default;
    };

    explicit OnboardingFlow(Setup setup, QObject *parent = nullptr);
    ~OnboardingFlow() override;

    OnboardingMode mode() const { return m_setup.mode; }
    bool startsAtSignIn() const { return m_setup.startAtSignIn; }
    QList<OnboardingStep> steps() const { return stepsFor(m_setup.mode); }
    // First run: the stored step, welcome when it names none. Tour: its own step.
    OnboardingStep currentStep() const;
    // The position of the current step in steps(); none when it is not among them.
    std::optional<qsizetype> currentIndex() const;
    bool isLastStep() const;
    bool isSignedIn() const;
    Navigation navigation() const;
    int shortcutRevision() const { return m_shortcutRevision; }
    // Between start() and stop() (or the dismissal).
    bool isActive() const { return m_active; }
    bool isPolling() const { return m_poll != nullptr; }
    services::AuthController &auth() const { return *m_setup.auth; }
    capture::PermissionsModel &permissions() const { return *m_setup.permissions; }

    // The card came on screen: restores the first run's step and starts watching.
    void start();
    // The card left the screen: the polling ends and nothing completes any more.
    void stop();

    // The navigation bar's actions; each does nothing where navigation() offers no such button.
    void goNext();
    void goBack();
    void skipToSignIn();
    // "닫기" and Escape in the tour.
    void close();
    // "시작하기": completion; false, with nothing changed, while nobody is signed in.
    bool complete();
    // Re-reads the permissions and primes the screen capture once (first run, permission step).
    void refreshPermissions();

Q_SIGNALS:
    void stepChanged();
    void signedInChanged();
    void shortcutRevisionChanged();
    // The card is to be taken away; emitted at most once.
    void dismissed();

private:
    void setCurrentStep(OnboardingStep step);
    void storedValueChanged(const QString &key);
    void authStateChanged();
    void dismiss();
    // Polls while active on the first run's permission step, and only then.
    void syncPolling();
    void poll();

    Setup m_setup;
    platform::DelayedCalls &m_calls;
    OnboardingStep m_tourStep = OnboardingStep::welcome;
    int m_shortcutRevision = 0;
    bool m_active = false;
    bool m_dismissed = false;
    bool m_wasSignedIn = false;
    std::shared_ptr<platform::DelayedCalls::Call> m_poll;
};

} // namespace quorlin::ui::onboarding
