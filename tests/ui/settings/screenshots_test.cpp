// Draws the settings shell on the appearance page (the accent on 파랑), on the two shortcut
// pages, and the shortcut card,
// in both schemes, for looking at by eye. The pictures are written only when QUORLIN_SHOTS_DIR
// names a folder; the test checks that each one was drawn and is laid out cleanly.
#include "platform/settings.h"
#include "pagesfixture.h"
#include "settingsfixture.h"
#include "support/screenshots.h"
#include "ui/design/accentcolorstore.h"
#include "ui/settings/settingsshell.h"
#include "ui/settings/shortcutsview.h"

#include <QDir>
#include <QImage>
#include <QSet>

#include <gtest/gtest.h>

namespace quorlin::ui::settings {
namespace {

using namespace design;

using SettingsScreenshotsTest = test::SettingsFixture;

QImage shot(QWidget &widget)
{
    QImage picture(widget.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Appearance::palette(Appearance::shared().scheme()).color(QPalette::Window));
    widget.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    return picture;
}

TEST_F(SettingsScreenshotsTest, AppearancePageAndShortcutCardInBothSchemes)
{
    platform::Settings::setValue(QString(AccentColorStore::settingsKey), 0x2F6FD0);
    for (const AppearanceMode mode : {AppearanceMode::light, AppearanceMode::dark}) {
        Appearance::shared().apply(mode);
        const QString scheme = mode == AppearanceMode::light ? QStringLiteral("light") : QStringLiteral("dark");
        SCOPED_TRACE(scheme.toStdString());

        // Each picture draws something besides the background, and its screen is laid out
        // cleanly.
        const auto take = [&scheme](QWidget &shown, const QString &name) {
            const QImage picture = shot(shown);
            EXPECT_FALSE(picture.isNull());
            QSet<QRgb> colours;
            for (int y = 0; y < picture.height(); y += 3)
                for (int x = 0; x < picture.width(); x += 3)
                    colours.insert(picture.pixel(x, y));
            EXPECT_GT(colours.size(), 20) << name.toStdString();
            quorlin::test::checkAndSaveShot(shown, picture, name, scheme);
        };

        SettingsShell shell({});
        shell.resize(1000, 640);
        shell.show();
        QCoreApplication::processEvents();
        take(shell, QStringLiteral("settings-appearance"));

        // The two shortcut pages, recorders and collapsible groups.
        shell.setPage(SettingsPage::shortcuts);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        take(shell, QStringLiteral("settings-global-shortcuts"));
        shell.setPage(SettingsPage::appShortcuts);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        take(shell, QStringLiteral("settings-app-shortcuts"));

        ShortcutsView card({});
        card.resize(card.sizeHint());
        card.show();
        QCoreApplication::processEvents();
        take(card, QStringLiteral("shortcut-sheet"));
    }
}

using PagesScreenshotsTest = test::PagesFixture;

// The account page signed in with a plan near its limit, the AI page with a stored key (masked)
// and the storage page, in both schemes.
TEST_F(PagesScreenshotsTest, AccountAIAndStoragePagesInBothSchemes)
{
    ASSERT_TRUE(storeSession());
    serveUsage(R"([{"id":"free","name":"프로","monthly_token_limit":2000000,"daily_request_limit":200}])",
               R"([{"month_tokens":1712345,"day_requests":42}])");
    ASSERT_TRUE(platform::saveCredential(QStringLiteral("sk-proj-abcdefgh1234"), platform::credentials::openAIKeyAccount));
    SettingsServices services;
    services.auth = &auth();
    services.planUsage = &usage();
    services.accountDeletion = &deletion();
    services.calls = &m_calls;
    services.dataRoot = QStringLiteral("/home/someone/Documents/Quorlin");
    services.eraseAllLocalData = [] { return QStringList(); };
    for (const AppearanceMode mode : {AppearanceMode::light, AppearanceMode::dark}) {
        Appearance::shared().apply(mode);
        const QString scheme = mode == AppearanceMode::light ? QStringLiteral("light") : QStringLiteral("dark");
        SCOPED_TRACE(scheme.toStdString());
        SettingsShell::Setup setup;
        setup.page = SettingsPage::account;
        setup.services = services;
        SettingsShell shell(setup);
        shell.resize(1000, 640);
        shell.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return usage().usage().has_value() && !usage().isLoadingUsage(); }, 20000));
        const auto pageShot = [&shell, &scheme](SettingsPage page, const QString &name) {
            shell.setPage(page);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            quorlin::test::checkAndSaveShot(shell, shot(shell), name, scheme);
        };
        pageShot(SettingsPage::account, QStringLiteral("settings-account"));
        pageShot(SettingsPage::ai, QStringLiteral("settings-ai-masked-key"));
        pageShot(SettingsPage::storage, QStringLiteral("settings-storage"));
    }
}

} // namespace
} // namespace quorlin::ui::settings
