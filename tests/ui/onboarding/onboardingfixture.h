/*
 * Gives onboarding tests a flow setup or a shown card whose surroundings they control. Sign-in
 * state comes from a map in memory, permissions from a set the test edits and delays from calls it
 * fires by hand, while the flow's callbacks only raise counters. The setups hold raw pointers into
 * the fixture, so a test must drop its flow or card before TearDown() runs.
 */
#pragma once

#include "capture/permissionsmodel.h"
#include "services/authcontroller.h"
#include "services/authsession.h"
#include "support/manualdelayedcalls.h"
#include "ui/onboarding/onboardingflow.h"
#include "ui/onboarding/onboardingview.h"
#include "ui/settings/settingsfixture.h"

#include <QMap>
#include <QSet>
#include <QUrl>

#include <memory>

namespace quorlin::ui::onboarding::test {

// A system whose permission answers the test sets.
class FakeProbe : public capture::PermissionProbe {
public:
    bool isGranted(capture::Permission permission) override { return granted.contains(permission); }
    void request(capture::Permission) override {}
    // Both permissions start out granted, and a test removes one to play a refusal. request() does
    // nothing, so asking never changes the answer.
    QSet<capture::Permission> granted{capture::Permission::accessibility, capture::Permission::screenRecording};
};

// Answers at once without showing anything, so no dialog can hold a test up.
class NoAlerts : public capture::PermissionAlertPresenter {
public:
    int present(const capture::PermissionAlert &) override { return -1; }
};

// A fresh settings file, a real sign-in controller over a keychain in memory (its backend never
// answers: the tests sign in by storing a session), permissions the test sets, a stepped clock,
// and counters of completions, primes and relaunches.
class OnboardingFixture : public settings::test::SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // Must come before keychainView(), whose functions capture the pointer as it is at that
        // moment.
        m_items = std::make_shared<QMap<QString, QString>>();
        const services::AuthKeychain keychain = keychainView();
        services::BackendConfig config;
        config.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:9"));
        // Instead of opening a browser, the address is recorded and success is reported straight
        // away.
        m_auth = std::make_unique<services::AuthController>(
            config, [this](const QUrl &url, const std::function<void(bool)> &done) { m_browsed.append(url); done(true); },
            keychain);
        m_permissions = std::make_unique<capture::PermissionsModel>(m_probe, m_alerts);
    }
    void TearDown() override
    {
        // The reverse of the order in SetUp(), with the base class last.
        m_permissions.reset();
        m_auth.reset();
        SettingsFixture::TearDown();
    }

    // Stores a session and lets the controller find it: the state turns signed in.
    void signIn(const std::optional<QString> &email = QStringLiteral("me@example.com"))
    {
        services::AuthSession session;
        session.accessToken = QStringLiteral("access-token");
        session.refreshToken = QStringLiteral("refresh-token");
        // An hour ahead, so the session has not expired when the controller reads it.
        session.expiresAt = QDateTime::currentDateTimeUtc().addSecs(3600);
        session.userId = QStringLiteral("user-1");
        session.email = email;
        // This view is a new one but works on the same map as the controller's, so the controller
        // can find what is saved here. A failed ASSERT leaves only signIn(); the calling test runs
        // on.
        ASSERT_TRUE(session.save(keychainView()));
        m_auth->cancelSignIn();
        ASSERT_TRUE(m_auth->state().isSignedIn());
    }

    // The functions share ownership of the map, so each copy of the keychain sees the same entries
    // and keeps them alive. An unknown account reads as no value, and saving and removing always
    // succeed.
    services::AuthKeychain keychainView() const
    {
        services::AuthKeychain keychain;
        keychain.read = [items = m_items](const QString &account) -> std::optional<QString> {
            const auto found = items->constFind(account);
            return found == items->constEnd() ? std::nullopt : std::optional<QString>(*found);
        };
        keychain.save = [items = m_items](const QString &value, const QString &account) {
            items->insert(account, value);
            return true;
        };
        keychain.remove = [items = m_items](const QString &account) {
            items->remove(account);
            return true;
        };
        return keychain;
    }

    // The callbacks capture the fixture itself, so they must not be called once it is gone.
    OnboardingFlow::Setup flowSetup(OnboardingMode mode, bool startAtSignIn = false)
    {
        OnboardingFlow::Setup setup;
        setup.mode = mode;
        setup.startAtSignIn = startAtSignIn;
        setup.auth = m_auth.get();
        setup.permissions = m_permissions.get();
        setup.calls = &m_calls;
        setup.recordCompletion = [this] { ++m_completions; };
        setup.primeScreenCapture = [this] { ++m_primes; };
        return setup;
    }

    // The card is returned shown and with its first events handled, so a test can look at it right
    // away.
    std::unique_ptr<OnboardingView> card(OnboardingMode mode, bool startAtSignIn = false)
    {
        OnboardingView::Setup setup;
        setup.flow = flowSetup(mode, startAtSignIn);
        setup.dataRoot = QStringLiteral("/srv/notes/Quorlin");
        setup.relaunch = [this] { ++m_relaunches; };
        auto made = std::make_unique<OnboardingView>(std::move(setup));
        made->show();
        QCoreApplication::processEvents();
        return made;
    }

    static void settle()
    {
        // processEvents() does not deliver deferred deletions, so objects given to deleteLater()
        // would stay alive without this line.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    std::shared_ptr<QMap<QString, QString>> m_items = std::make_shared<QMap<QString, QString>>();
    std::unique_ptr<services::AuthController> m_auth;
    FakeProbe m_probe;
    NoAlerts m_alerts;
    std::unique_ptr<capture::PermissionsModel> m_permissions;
    quorlin::test::ManualDelayedCalls m_calls;
    QList<QUrl> m_browsed;
    int m_completions = 0;
    int m_primes = 0;
    int m_relaunches = 0;
};

} // namespace quorlin::ui::onboarding::test
