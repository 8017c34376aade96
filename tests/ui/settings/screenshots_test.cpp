// Draws the settings shell on the appearance page (the accent on 파랑), on the two shortcut
// pages, and the shortcut card,
// in both schemes, for looking at by eye. The pictures are written only when QUORLIN_SHOTS_DIR
// names a folder; the test checks that each one was drawn and is laid out cleanly.
#include "platform/settings.h"
#include "platform/shortcutnames.h"
#include "pagesfixture.h"
#include "settingsfixture.h"
#include "support/screenshots.h"
#include "ui/design/theme/accentcolorstore.h"
#include "ui/settings/settingsshell.h"
#include "ui/settings/globalshortcutrecorder.h"
#include "ui/settings/shortcutsview.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QScopeGuard>
#include <QLineEdit>
#include <QImage>
#include <QSet>

#include <gtest/gtest.h>

#include <cmath>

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

// The recorder's clear button stands out from its field in both schemes.
TEST_F(SettingsScreenshotsTest, TheRecordersClearIconShowsInBothSchemes)
{
    // An icon theme whose clear icon is a dark glyph, as desktop themes have.
    const QString themes = QDir(tempPath()).filePath(QStringLiteral("icons"));
    const QString folder = QDir(themes).filePath(QStringLiteral("dim/16x16/actions"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile index(QDir(themes).filePath(QStringLiteral("dim/index.theme")));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=dim\nDirectories=16x16/actions\n\n[16x16/actions]\nSize=16\nType=Fixed\n");
    index.close();
    QImage glyph(16, 16, QImage::Format_ARGB32);
    glyph.fill(QColor(0x2E, 0x34, 0x36));
    ASSERT_TRUE(glyph.save(QDir(folder).filePath(QStringLiteral("edit-clear.png"))));
    const QStringList searchPaths = QIcon::themeSearchPaths();
    const QString themeName = QIcon::themeName();
    QIcon::setThemeSearchPaths({themes});
    QIcon::setThemeName(QStringLiteral("dim"));
    const auto restore = qScopeGuard([&] {
        QIcon::setThemeName(themeName);
        QIcon::setThemeSearchPaths(searchPaths);
    });
    for (const AppearanceMode mode : {AppearanceMode::light, AppearanceMode::dark}) {
        Appearance::shared().apply(mode);
        SCOPED_TRACE(mode == AppearanceMode::light ? "light" : "dark");
        GlobalShortcutRecorder recorder(platform::shortcuts::quickMemory(), nullptr, {}, {});
        recorder.setKeySequence(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_M));
        auto *field = recorder.findChild<QLineEdit *>();
        ASSERT_TRUE(field);
        QAction *clear = field->findChild<QAction *>(QStringLiteral("_q_qlineeditclearaction"));
        ASSERT_TRUE(clear);
        const QImage icon = clear->icon().pixmap(QSize(16, 16)).toImage();
        // How far the icon, drawn over the field's own background, stands out from it at its
        // strongest pixel.
        const qreal background = field->palette().color(QPalette::Base).lightnessF();
        qreal strongest = 0;
        for (int y = 0; y < icon.height(); ++y) {
            for (int x = 0; x < icon.width(); ++x) {
                const QColor pixel = icon.pixelColor(x, y);
                strongest = std::max(strongest, pixel.alphaF() * std::abs(pixel.lightnessF() - background));
            }
        }
        EXPECT_GT(strongest, 0.35);
    }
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

// The account page signed out on a desktop without a browser, after "Google 계정으로 계속": the
// waiting line, why nothing opened and the address to copy.
TEST_F(PagesScreenshotsTest, AccountPageWithoutABrowserInBothSchemes)
{
    m_browserOpens = false;
    SettingsServices services;
    services.auth = &auth();
    services.planUsage = &usage();
    services.accountDeletion = &deletion();
    services.calls = &m_calls;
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
        auth().startSignIn();
        QCoreApplication::processEvents();
        ASSERT_TRUE(auth().unopenedSignInUrl());
        quorlin::test::checkAndSaveShot(shell, shot(shell), QStringLiteral("settings-account-no-browser"), scheme);
        auth().cancelSignIn();
    }
}

} // namespace
} // namespace quorlin::ui::settings
