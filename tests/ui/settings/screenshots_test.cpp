// Draws the settings shell on the appearance page (the accent on 파랑), on the two shortcut
// pages, and the shortcut card,
// in both schemes, for looking at by eye. The pictures are written only when QUORLIN_SHOTS_DIR
// names a folder; the test checks that each one was drawn.
#include "platform/settings.h"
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

        SettingsShell shell({});
        shell.resize(1000, 640);
        shell.show();
        QCoreApplication::processEvents();
        const QImage settingsShot = shot(shell);

        // The two shortcut pages, recorders and collapsible groups.
        shell.setPage(SettingsPage::shortcuts);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        const QImage globalShot = shot(shell);
        shell.setPage(SettingsPage::appShortcuts);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        const QImage appShot = shot(shell);

        ShortcutsView card({});
        card.resize(card.sizeHint());
        card.show();
        QCoreApplication::processEvents();
        const QImage cardShot = shot(card);

        for (const auto &[name, picture] : {std::pair{QStringLiteral("settings-appearance"), settingsShot},
                                            std::pair{QStringLiteral("settings-global-shortcuts"), globalShot},
                                            std::pair{QStringLiteral("settings-app-shortcuts"), appShot},
                                            std::pair{QStringLiteral("shortcut-sheet"), cardShot}}) {
            EXPECT_FALSE(picture.isNull());
            // Something besides the background was drawn.
            QSet<QRgb> colours;
            for (int y = 0; y < picture.height(); y += 3)
                for (int x = 0; x < picture.width(); x += 3)
                    colours.insert(picture.pixel(x, y));
            EXPECT_GT(colours.size(), 20) << name.toStdString();
            quorlin::test::saveShot(picture, name, scheme);
        }
    }
}

} // namespace
} // namespace quorlin::ui::settings
