// The permission, update and storage pages.
#include "ui/settings/permissionsettingssection.h"
#include "ui/settings/storagesettingssection.h"
#include "ui/settings/updatesettingssection.h"
#include "ui/design/containers/foldernotopened.h"
#include "ui/design/controls/copyfield.h"

#include "app/appupdater.h"
#include "capture/permissionsmodel.h"
#include "pagesfixture.h"
#include "platform/settings.h"
#include "services/diagnosticsreporter.h"
#include "services/usagestats.h"
#include "support/localhttpserver.h"
#include "support/testfiles.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QSignalSpy>

#include <httplib.h>

#include <gtest/gtest.h>

namespace quorlin::ui::settings {
namespace {

using capture::Permission;

// A system whose answers the test sets.
class FakeProbe : public capture::PermissionProbe {
public:
    // Counts the questions put to the system, so a test can tell whether anything still polls.
    bool isGranted(Permission permission) override { ++reads; return granted.contains(permission); }
    // Asking changes nothing: a permission stays ungranted until the test fills granted, which
    // lets the rows be seen in their asked form.
    void request(Permission) override {}
    QSet<Permission> granted;
    int reads = 0;
};

class NoAlerts : public capture::PermissionAlertPresenter {
public:
    int present(const capture::PermissionAlert &) override { return -1; }
};

// Holds what a PermissionsModel and its section refer to. Tests build those two as locals, so they
// are gone before the probe, the alerts and the clock.
class PermissionSettingsTest : public test::SettingsFixture {
protected:
    FakeProbe m_probe;
    NoAlerts m_alerts;
    quorlin::test::ManualDelayedCalls m_calls;
};

// One section goes through four stages: not asked, asked, granted, destroyed. Each stage starts
// from the state the one before left, so they cannot be reordered.
TEST_F(PermissionSettingsTest, RowsTakeTheirThreeFormsAndPollOnlyWhileShown)
{
    capture::PermissionsModel model(m_probe, m_alerts);
    int relaunches = 0;
    auto section = std::make_unique<PermissionSettingsSection>(model, m_calls, [&] { ++relaunches; });
    section->resize(640, 300);
    section->show();
    // Asks the row for its trailing widget anew on each call, because that widget changes with the
    // permission's state: one button at first, two for screen recording once asked.
    const auto trailingTexts = [&](Permission permission) {
        return test::PagesFixture::shownTexts(section->row(permission)->trailing());
    };

    // Neither granted nor asked.
    for (const Permission permission : capture::allPermissions()) {
        EXPECT_EQ(section->row(permission)->titleLabel()->text(), PermissionSettingsSection::title(permission));
        EXPECT_EQ(trailingTexts(permission), QStringList{QStringLiteral("허용하기")});
    }
    EXPECT_EQ(section->row(Permission::screenRecording)->captionText()->text(),
              QStringLiteral("화면을 캡처해 메모로 남겨요. 지금은 캡처 단축키가 아무 일도 하지 않아요."));
    EXPECT_FALSE(section->row(Permission::accessibility)->hairline());
    EXPECT_TRUE(section->row(Permission::screenRecording)->hairline());

    // Asked: "시스템 설정 열기", and for screen recording "앱 다시 열기", which relaunches.
    for (const Permission permission : capture::allPermissions()) {
        QCoreApplication::processEvents();
        // Before asking, the trailing widget is itself the button, so a cast finds it. The probe's
        // request() grants nothing, so each click ends in the asked form.
        click(qobject_cast<design::QuorlinButton *>(section->row(permission)->trailing()));
    }
    EXPECT_EQ(trailingTexts(Permission::accessibility), QStringList{QStringLiteral("시스템 설정 열기")});
    EXPECT_EQ(trailingTexts(Permission::screenRecording),
              (QStringList{QStringLiteral("시스템 설정 열기"), QStringLiteral("앱 다시 열기")}));
    QCoreApplication::processEvents();
    // Once asked, this row holds two buttons inside its trailing widget, so they are looked up as
    // children; the last is "앱 다시 열기".
    click(section->row(Permission::screenRecording)->trailing()->findChildren<design::QuorlinButton *>().last());
    EXPECT_EQ(relaunches, 1);

    // Granted by the system: the next poll, a second later, shows it.
    m_probe.granted = {Permission::accessibility, Permission::screenRecording};
    // Nothing tells the model that granted changed. It learns by asking the probe again, so the
    // answers are set first and one poll interval is then let pass.
    m_calls.advance(PermissionSettingsSection::pollInterval);
    for (const Permission permission : capture::allPermissions()) {
        EXPECT_EQ(trailingTexts(permission), QStringList{QStringLiteral("허용됨")});
        EXPECT_EQ(section->row(permission)->captionText()->text(), PermissionSettingsSection::caption(permission, true));
    }

    // Gone: no more polling.
    section.reset();
    // Taken after the section is gone, so reads made up to then do not count. Three intervals give
    // a poll left behind several chances to raise the number.
    const int reads = m_probe.reads;
    m_calls.advance(PermissionSettingsSection::pollInterval * 3);
    EXPECT_EQ(m_probe.reads, reads);
}

// With this probe both permissions count as granted from the start, so the rows take their last
// form without a click or a poll.
TEST_F(PermissionSettingsTest, X11GrantsBoth)
{
    capture::X11PermissionProbe probe;
    capture::PermissionsModel model(probe, m_alerts);
    PermissionSettingsSection section(model, m_calls, {});
    for (const Permission permission : capture::allPermissions())
        EXPECT_EQ(test::PagesFixture::shownTexts(section.row(permission)->trailing()), QStringList{QStringLiteral("허용됨")});
}

// Gives an AppUpdater a feed from a local server, a clock under the test's control and a record of
// opened addresses, so a whole check runs without leaving the machine.
class UpdateSettingsTest : public test::SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // The handler reads m_feed when a request comes, so the feed must stay alive as long as
        // the server runs.
        m_server.server().Get("/feed.xml", [this](const httplib::Request &, httplib::Response &response) {
            response.set_content(m_feed.constData(), static_cast<size_t>(m_feed.size()), "application/xml");
        });
        ASSERT_TRUE(m_server.start());
        m_usage = services::UsageStats::inSupportFolder(locations().supportDirectory());
        m_diagnostics = services::DiagnosticsReporter::inSupportFolder(locations().supportDirectory());
    }

    // Builds an updater at version 1.2 (120), older than the feed's 1.3 (121). It calls back into
    // the fixture, so it must not outlive the test.
    std::unique_ptr<app::AppUpdater> updater(const QString &feed)
    {
        app::AppUpdater::Setup setup;
        setup.feedUrl = feed;
        setup.version = QStringLiteral("1.2");
        setup.build = QStringLiteral("120");
        setup.calls = &m_calls;
        setup.openUrl = [this](const QUrl &url) { m_opened.append(url); };
        const QString local = m_server.baseUrl();
        // Keeps only the path of the asked address and sends it to the local server, so any
        // configured host ending in /feed.xml is answered by the handler above. The base address
        // is captured by value, so fetching needs nothing of the fixture.
        setup.fetch = [local](const QUrl &url, int idle) {
            return app::AppUpdater::fetchFeed(QUrl(local + url.path()), idle);
        };
        return std::make_unique<app::AppUpdater>(std::move(setup));
    }

    quorlin::test::ManualDelayedCalls m_calls;
    QList<QUrl> m_opened;
    QByteArray m_feed = "<rss><channel><item><version>1.3</version><build>121</build>"
                        "<link>https://example.org/releases/1.3</link></item></channel></rss>";
    std::unique_ptr<services::UsageStats> m_usage;
    std::unique_ptr<services::DiagnosticsReporter> m_diagnostics;
    // Declared last, so it stops (waiting for a handler in flight) before the feed it serves goes.
    quorlin::test::LocalHttpServer m_server;
};

TEST_F(UpdateSettingsTest, UnconfiguredShowsThreeRowsAndTheSwitchesWriteThrough)
{
    // This plain http address leaves the updater unconfigured; the https address in the next test
    // configures it.
    const auto unconfigured = updater(QStringLiteral("http://example.org/feed.xml"));
    UpdateSettingsSection section(*unconfigured, *m_diagnostics, *m_usage);
    EXPECT_EQ(section.card()->findChildren<design::QuorlinSettingsRow *>().size(), 3);
    EXPECT_FALSE(section.autoCheckToggle());
    EXPECT_EQ(section.versionRow()->captionText()->text(), UpdateSettingsSection::notConfiguredCaption);
    EXPECT_EQ(section.versionLabel()->text(), QStringLiteral("1.2 (120)"));
    EXPECT_FALSE(section.checkButton()->isEnabled());

    EXPECT_TRUE(section.reportsToggle()->isChecked());
    EXPECT_TRUE(section.usageToggle()->isChecked());
    click(section.reportsToggle());
    click(section.usageToggle());
    // The static getters and the stored value are asked instead of the toggles, which shows that a
    // click reached the settings and did not only repaint the switch.
    EXPECT_FALSE(services::DiagnosticsReporter::isEnabled());
    EXPECT_FALSE(services::UsageStats::isEnabled());
    EXPECT_EQ(platform::Settings::value(QStringLiteral("diagnostics.sendReports")), false);
}

TEST_F(UpdateSettingsTest, ConfiguredChecksThenOffersTheInstallWhichOpensThePage)
{
    const auto configured = updater(QStringLiteral("https://updates.example.org/feed.xml"));
    UpdateSettingsSection section(*configured, *m_diagnostics, *m_usage);
    ASSERT_TRUE(section.autoCheckToggle());
    EXPECT_EQ(section.card()->findChildren<design::QuorlinSettingsRow *>().size(), 4);
    EXPECT_FALSE(section.checkButton()->isEnabled()); // not started: cannot check yet

    // Attached before start(). wait() counts only signals that come after it is called, so the
    // check has to end later, from the event loop, and not inside start().
    QSignalSpy finished(configured.get(), &app::AppUpdater::checkFinished);
    configured->start();
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(section.checkButton()->text(), QStringLiteral("1.3 설치"));
    EXPECT_EQ(section.versionRow()->captionText()->text(), QStringLiteral("새 버전 1.3(121)이 나왔어요."));
    click(section.checkButton());
    EXPECT_EQ(m_opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/releases/1.3"))});

    click(section.autoCheckToggle());
    EXPECT_FALSE(configured->automaticallyChecksForUpdates());
    EXPECT_EQ(platform::Settings::value(app::AppUpdater::autoCheckKey), false);
}

class StorageSettingsTest : public test::SettingsFixture {
protected:
    // Returns while the box is still open, since the click does not wait for an answer. Each call
    // asks anew.
    QMessageBox *confirm(StorageSettingsSection &section)
    {
        click(section.eraseButton());
        return section.dialog();
    }
    static QAbstractButton *button(QMessageBox *box, const QString &text)
    {
        for (QAbstractButton *candidate : box->buttons())
            if (candidate->text() == text)
                return candidate;
        return nullptr;
    }
};

TEST_F(StorageSettingsTest, ShowsThePathRevealsItAndErasesOnlyAfterConfirming)
{
    const QString root = QStringLiteral("/home/someone/Documents/Quorlin/a/rather/long/path/that/goes/on/and/on/Quorlin");
    QList<QUrl> opened;
    int erases = 0;
    int quits = 0;
    // The callbacks take the place of erasing, ending the program and opening a folder. An empty
    // list from the erase means nothing stayed behind; done(true) reports that the folder opened.
    StorageSettingsSection section({root, [&] { ++erases; return QStringList(); }, [&] { ++quits; },
                                    [&](const QUrl &url, const std::function<void(bool)> &done) {
                                        opened.append(url);
                                        done(true);
                                    }});
    section.resize(560, 300);
    section.show();
    EXPECT_TRUE(section.pathField()->shownText().contains(QStringLiteral("…")));
    EXPECT_TRUE(section.pathField()->shownText().startsWith(QStringLiteral("/home")));
    EXPECT_TRUE(section.pathField()->shownText().endsWith(QStringLiteral("Quorlin")));
    section.pathField()->setFocus();
    section.pathField()->selectAll();
    section.pathField()->copy();
    EXPECT_EQ(QApplication::clipboard()->text(), root);

    click(section.revealButton());
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(root)});
    EXPECT_FALSE(section.revealFailureLabel()->isVisible());
    EXPECT_FALSE(section.revealPathField()->isVisible());

    QMessageBox *box = confirm(section);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), StorageSettingsSection::confirmTitle);
    EXPECT_EQ(box->informativeText(), StorageSettingsSection::confirmMessage(root));
    button(box, QStringLiteral("취소"))->click();
    // Gives a delayed erase or quit the chance to run, so the two zeros mean something.
    QCoreApplication::processEvents();
    EXPECT_EQ(erases, 0);
    EXPECT_EQ(quits, 0);

    button(confirm(section), StorageSettingsSection::confirmButtonText)->click();
    // Quitting comes after erasing and may arrive through the event loop, so the wait is for the
    // quit; by then the erase must have run once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return quits == 1; }, 5000));
    EXPECT_EQ(erases, 1);
}

// The program's own launcher: a desktop with no file manager to start ("Unable to detect a
// launcher"), or one whose launcher fails, is told so under the path, with the folder's path to
// copy; a launcher that works shows nothing more, and takes a message away.
TEST_F(StorageSettingsTest, AFolderNoFileManagerOpenedIsToldWithItsPathToCopy)
{
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const QByteArray path = qgetenv("PATH");
    // Puts PATH back however the test ends, also when an ASSERT returns early. Declared after bin,
    // it runs before the folder is removed.
    const auto restore = qScopeGuard([path] { qputenv("PATH", path); });
    // PATH is replaced, not extended, so a launcher installed on the machine cannot be found and
    // started by the test.
    qputenv("PATH", bin.path().toLocal8Bit());
    const QString root = QStringLiteral("/data/someone/Quorlin");
    StorageSettingsSection section({root, {}, {}, {}});
    section.resize(560, 400);
    section.show();
    // The order matters, since one section goes through the cases: the first leaves a message, the
    // second must take it away, and the third must bring it back.
    const struct {
        const char *what;
        QByteArray launcher; // none: no launcher on PATH
        bool told;
    } cases[] = {
        {"no launcher", {}, true},
        {"a launcher that works", "exit 0\n", false},
        {"a launcher that fails", "exit 3\n", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString launcher = QDir(bin.path()).filePath(QStringLiteral("xdg-open"));
        QFile::remove(launcher);
        if (!c.launcher.isEmpty())
            quorlin::test::writeScript(launcher, c.launcher);
        click(section.revealButton());
        if (c.told) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return section.revealFailureLabel()->isVisible(); }, 20000));
            EXPECT_EQ(section.revealFailureLabel()->text(), design::FolderNotOpened::message);
            ASSERT_TRUE(section.revealPathField()->isVisible());
            EXPECT_EQ(section.revealPathField()->field()->text(), root);
            // Without this the path copied in the first case could still be there and make the
            // third case pass by itself.
            QApplication::clipboard()->clear();
            click(section.revealPathField()->copyButton());
            EXPECT_EQ(QApplication::clipboard()->text(), root);
        } else {
            // The launcher's answer has come once no launcher process is left.
            ASSERT_TRUE(QTest::qWaitFor([] { return QCoreApplication::instance()->findChildren<QProcess *>(Qt::FindDirectChildrenOnly).isEmpty(); }, 20000));
            QCoreApplication::processEvents();
            EXPECT_FALSE(section.revealFailureLabel()->isVisible());
            EXPECT_FALSE(section.revealPathField()->isVisible());
        }
    }
}

// What stayed is named before the program ends, never passed over as erased.
TEST_F(StorageSettingsTest, EntriesThatStayedAreListedBeforeQuitting)
{
    int quits = 0;
    const QStringList left{QStringLiteral("/data/Quorlin/Locked"), QStringLiteral("/data/support/busy.db")};
    // The erase returns what it could not remove; a list that is not empty makes the section show
    // a second box before it quits.
    StorageSettingsSection section({QStringLiteral("/data/Quorlin"), [&] { return left; }, [&] { ++quits; }, {}});
    section.show();
    button(confirm(section), StorageSettingsSection::confirmButtonText)->click();
    // dialog() first gives the confirmation and later the leftover box, so the wait compares the
    // text as well as the pointer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return section.dialog() && section.dialog()->text() == StorageSettingsSection::leftoverTitle; }, 5000));
    EXPECT_EQ(quits, 0);
    for (const QString &path : left)
        EXPECT_TRUE(section.dialog()->informativeText().contains(path));
    section.dialog()->buttons().first()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return quits == 1; }, 5000));
}

} // namespace
} // namespace quorlin::ui::settings
