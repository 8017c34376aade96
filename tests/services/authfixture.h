#pragma once

#include "services/accountdeletion.h"
#include "services/authcontroller.h"
#include "services/planusageloader.h"
#include "platform/eventnames.h"

#include "authtesting.h"
#include "support/fakebackendserver.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace quorlin::services::testing {

using quorlin::test::FakeBackendServer;

inline const QDateTime kNow = QDateTime::fromString(QStringLiteral("2030-01-01T00:00:00Z"), Qt::ISODate);
inline const std::string kNewAccess = quorlin::test::makeJwt(R"({"sub":"user-9","email":"new@example.com"})");

inline QUrl callback(const QString &rest)
{
    return QUrl(QStringLiteral("quorlin://auth/callback") + rest);
}

// A controller over a keychain of the test's own and a fake backend on 127.0.0.1, with the
// account deletion and the plan usage built on it (each made on first use).
class AuthFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.start());
        m_config.baseUrl = QUrl(m_server.baseUrl());
        m_config.publicKey = QStringLiteral("public-key");
    }

    void TearDown() override
    {
        m_deletion.reset();
        m_usage.reset();
        m_controller.reset();
        removeItems(m_keychain);
    }

    AuthController &controller()
    {
        if (!m_controller) {
            m_controller = std::make_unique<AuthController>(
                m_config,
                [this](const QUrl &url, std::function<void(bool)> done) {
                    m_opened.append(url);
                    if (m_answerLater)
                        m_openerAnswers.append(std::move(done));
                    else
                        done(m_browserOpens);
                },
                m_keychain, [this] { return m_now; });
        }
        return *m_controller;
    }

    AccountDeletion &deletion()
    {
        if (!m_deletion)
            m_deletion = std::make_unique<AccountDeletion>(m_config, &controller());
        return *m_deletion;
    }

    PlanUsageLoader &usageLoader()
    {
        if (!m_usage)
            m_usage = std::make_unique<PlanUsageLoader>(m_config, &controller(), [this] { return m_now; });
        return *m_usage;
    }

    // Destroys the controller and what is built on it; the next use makes new ones.
    void resetController()
    {
        m_deletion.reset();
        m_usage.reset();
        m_controller.reset();
    }

    AuthSession storeSession(qint64 secondsToExpiry,
                             std::optional<QString> email = QStringLiteral("old@example.com"))
    {
        AuthSession session;
        session.accessToken = QStringLiteral("access-old");
        session.refreshToken = QStringLiteral("refresh-old");
        session.expiresAt = m_now.addSecs(secondsToExpiry);
        session.userId = QStringLiteral("user-1");
        session.email = std::move(email);
        EXPECT_TRUE(session.save(m_keychain));
        return session;
    }

    // A new controller over an empty keychain: signed in with a stored session, or authorizing.
    void restart(bool signedIn)
    {
        resetController();
        removeItems(m_keychain);
        if (signedIn)
            storeSession(3600);
        else
            controller().startSignIn();
    }

    std::optional<QString> storedVerifier() const
    {
        return platform::readCredential(m_keychain.verifierAccount);
    }

    // Makes the keychain refuse every save of account.
    void refuseSaves(const QString &account)
    {
        auto save = m_keychain.save;
        m_keychain.save = [save, account](const QString &value, const QString &target) {
            return target == account ? false : save(value, target);
        };
    }

    // Hands a link with a code to the controller and waits until its exchange has ended.
    void exchange(const QUrl &link)
    {
        QSignalSpy working(&controller(), &AuthController::workingChanged);
        ASSERT_TRUE(controller().handleAuthCallback(link));
        ASSERT_TRUE(QTest::qWaitFor([&] { return working.count() == 2; }, 60000));
    }

    // The "quorlin.authStateChanged" events delivered since the spy was made.
    static int authEvents(QSignalSpy &spy)
    {
        QCoreApplication::sendPostedEvents();
        int count = 0;
        for (const QList<QVariant> &arguments : spy) {
            if (arguments.at(0).toString() == events::authStateChanged)
                ++count;
        }
        return count;
    }

    FakeBackendServer m_server;
    BackendConfig m_config;
    AuthKeychain m_keychain = uniqueKeychain();
    QDateTime m_now = kNow;
    QList<QUrl> m_opened;
    // What the browser opener answers: false is a desktop without a browser.
    bool m_browserOpens = true;
    // Set: the opener keeps its answers in m_openerAnswers, for the test to give later.
    bool m_answerLater = false;
    QList<std::function<void(bool)>> m_openerAnswers;
    std::unique_ptr<AuthController> m_controller;
    std::unique_ptr<AccountDeletion> m_deletion;
    std::unique_ptr<PlanUsageLoader> m_usage;
};

} // namespace quorlin::services::testing
