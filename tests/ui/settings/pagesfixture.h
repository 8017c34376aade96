#pragma once

#include "platform/credentialstore.h"
#include "services/accountdeletion.h"
#include "services/authcontroller.h"
#include "services/authsession.h"
#include "services/planusageloader.h"
#include "settingsfixture.h"
#include "support/fakebackendserver.h"
#include "support/manualdelayedcalls.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/labels/spacedtext.h"

#include <QTest>

#include <memory>

namespace quorlin::ui::settings::test {

// The settings fixture with the sign-in objects of the account page over a fake backend on
// 127.0.0.1 and the test run's keyring (whose items it removes afterwards).
class PagesFixture : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        ASSERT_TRUE(m_server.start());
        m_config.baseUrl = QUrl(m_server.baseUrl());
        m_config.publicKey = QStringLiteral("public-key");
        removeItems();
    }

    void TearDown() override
    {
        m_deletion.reset();
        m_usage.reset();
        m_auth.reset();
        removeItems();
        SettingsFixture::TearDown();
    }

    static void removeItems()
    {
        for (const QString &account : {platform::credentials::sessionAccount, platform::credentials::pkceVerifierAccount,
                                       platform::credentials::openAIKeyAccount})
            platform::deleteCredential(account);
    }

    // Stores a session valid for an hour (signed in once the controller is made).
    static bool storeSession(std::optional<QString> email = QStringLiteral("me@example.com"))
    {
        services::AuthSession session;
        session.accessToken = QStringLiteral("access");
        session.refreshToken = QStringLiteral("refresh");
        session.expiresAt = QDateTime::currentDateTimeUtc().addSecs(3600);
        session.userId = QStringLiteral("user-1");
        session.email = std::move(email);
        return session.save();
    }

    // The plan, profile and usage replies of a plan with the given limits and use.
    void serveUsage(const std::string &plan, const std::string &usage)
    {
        m_server.setReply(quorlin::test::FakeBackendServer::plans, {200, plan});
        m_server.setReply(quorlin::test::FakeBackendServer::profile, {200, "[]"});
        m_server.setReply(quorlin::test::FakeBackendServer::usageSummary, {200, usage});
    }

    services::AuthController &auth()
    {
        if (!m_auth)
            m_auth = std::make_unique<services::AuthController>(
                m_config,
                m_opener ? m_opener : [this](const QUrl &url, const std::function<void(bool)> &done) {
                    m_opened.append(url);
                    done(m_browserOpens);
                },
                m_keychain);
        return *m_auth;
    }
    services::PlanUsageLoader &usage()
    {
        if (!m_usage)
            m_usage = std::make_unique<services::PlanUsageLoader>(m_config, &auth());
        return *m_usage;
    }
    services::AccountDeletion &deletion()
    {
        if (!m_deletion)
            m_deletion = std::make_unique<services::AccountDeletion>(m_config, &auth());
        return *m_deletion;
    }

public:
    // The texts of the visible one-line and wrapping labels and captions below root, in order.
    static QStringList shownTexts(const QWidget *root)
    {
        // Rows added to a shown page become visible on the next turn of the event loop.
        QCoreApplication::processEvents();
        QStringList texts;
        QList<QWidget *> widgets{const_cast<QWidget *>(root)};
        widgets += root->findChildren<QWidget *>();
        for (const QWidget *widget : std::as_const(widgets)) {
            if (widget != root && !widget->isVisibleTo(root))
                continue;
            if (const auto *label = qobject_cast<const design::PaddedLabel *>(widget))
                texts << label->text();
            else if (const auto *text = qobject_cast<const design::SpacedText *>(widget))
                texts << text->text();
            else if (const auto *button = qobject_cast<const design::QuorlinButton *>(widget))
                texts << button->text();
        }
        return texts;
    }

protected:

    quorlin::test::FakeBackendServer m_server;
    services::BackendConfig m_config;
    services::AuthKeychain m_keychain; // the test run's keyring unless a test changes a step
    quorlin::test::ManualDelayedCalls m_calls;
    QList<QUrl> m_opened;
    // What the browser opener answers: false is a desktop without a browser.
    bool m_browserOpens = true;
    // Set before the first auth(): the opener instead of the recording one.
    services::AuthController::BrowserOpener m_opener;
    std::unique_ptr<services::AuthController> m_auth;
    std::unique_ptr<services::PlanUsageLoader> m_usage;
    std::unique_ptr<services::AccountDeletion> m_deletion;
};

} // namespace quorlin::ui::settings::test
