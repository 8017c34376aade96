/*
 * Drives PermissionsModel with a fake probe and a scripted alert, while PostedEvents collects what
 * the model sends to the rest of the app. A denied permission moves through stages on successive
 * ensureGranted calls: a system request remembered in Settings, then an alert, then failure
 * toasts. Other tests cover the alert's wording, what each button index does, and the move of
 * older settings keys. The last two run startRelaunch against real processes, without the model.
 */
#include "capture/permissionsmodel.h"
#include "permissionfakes.h"
#include "capture/relaunch.h"

#include "platform/appcommands.h"
#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "platform/settings.h"

#include "support/datarootfixture.h"
#include "support/eventpolls.h"
#include "support/testfiles.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace quorlin::capture {
namespace {

using platform::Settings;

using fakes::FakeProbe;

// Defaults to an answer that changes nothing, so a test that does not care about buttons neither
// opens settings nor relaunches. In the two-button alert index 2 lies past the last button and has
// no effect either.
class ScriptedPresenter : public fakes::ScriptedPresenter {
public:
    ScriptedPresenter() { answer = 2; } // "나중에" of the three-button alert
};

// The events posted on the bus and the typed commands, in order, as (name, user info).
class PostedEvents {
public:
    PostedEvents()
    {
        // The context object is the receiver, so the connection ends with it and the bus, a
        // singleton that outlives the test, never calls into a destroyed recorder.
        QObject::connect(&platform::EventBus::instance(), &platform::EventBus::posted, &m_context,
                         [this](const QString &name, const QVariantMap &info) {
                             events.append({name, info});
                         });
        // The typed commands in the same list, under their request's name.
        using platform::AppCommands;
        QObject::connect(&AppCommands::instance(), &AppCommands::failureToastRequested, &m_context,
                         [this](const QString &message) {
                             events.append({QStringLiteral("showFailureToast"), {{QStringLiteral("message"), message}}});
                         });
        QObject::connect(&AppCommands::instance(), &AppCommands::requested, &m_context,
                         [this](const platform::AppRequest &request) {
                             // A request for some other page is still recorded, but with an empty
                             // section, so a check for "permissions" fails on it instead of
                             // missing the event.
                             const bool permissions = request == platform::AppRequest::settings(platform::SettingsPage::permissions);
                             events.append({QStringLiteral("openSettings"),
                                            {{QStringLiteral("section"), permissions ? QStringLiteral("permissions") : QString()}}});
                             // Taken, as a window would: the next identical request is news again.
                             AppCommands::instance().take();
                         });
    }
    // Hands over what has arrived since the last call and leaves the list empty, so each check
    // sees only the events of its own step.
    QList<std::pair<QString, QVariantMap>> drain()
    {
        QCoreApplication::processEvents(); // delivery is queued
        return std::exchange(events, {});
    }
    QList<std::pair<QString, QVariantMap>> events;

private:
    // Declared after the list, so it is destroyed first and the connections are gone before the
    // list they append to.
    QObject m_context;
};

// The model works on these very objects, so a test can change the answers between calls and read
// the records afterwards. They live for the whole test, even where it builds several models.
class PermissionsModelTest : public test::DataRootFixture {
protected:
    FakeProbe probe;
    ScriptedPresenter presenter;
    PostedEvents posted;
};

// The probe grants nothing, so all four calls return false and only the side effects differ. Each
// permission goes through the full sequence with a model of its own.
TEST_F(PermissionsModelTest, DeniedThreeTimesPromptsThenExplainsThenToasts)
{
    for (const Permission permission : allPermissions()) {
        PermissionsModel model(probe, presenter);
        int relaunches = 0;
        model.setRelauncher([&] { ++relaunches; });
        const QString name = rawValue(permission);

        // First: the system is asked, nothing else.
        EXPECT_FALSE(model.ensureGranted(permission)) << name.toStdString();
        EXPECT_EQ(probe.requests, QList<Permission>{permission});
        // The key is spelled out here rather than taken from requestedKey, which pins the name
        // under which the flag is stored.
        EXPECT_TRUE(Settings::value(QStringLiteral("permission.requested.") + name).toBool());
        EXPECT_TRUE(presenter.shown.isEmpty());
        EXPECT_TRUE(posted.drain().isEmpty());

        // Second: the alert, a relaunch offered for screen recording only.
        EXPECT_FALSE(model.ensureGranted(permission));
        ASSERT_EQ(presenter.shown.size(), 1);
        // For screen recording the second argument is true and the alert has three buttons; for
        // accessibility it is false and there are two.
        EXPECT_EQ(presenter.shown.first(),
                  PermissionsModel::alertFor(permission, permission == Permission::screenRecording));
        EXPECT_TRUE(posted.drain().isEmpty()); // "나중에" does nothing

        // Third and later: the failure toast alone.
        EXPECT_FALSE(model.ensureGranted(permission));
        EXPECT_FALSE(model.ensureGranted(permission));
        EXPECT_EQ(presenter.shown.size(), 1);
        // Nothing was drained between the third and fourth calls, so both toasts are here: one for
        // each call, with no limit on repeats.
        const auto events = posted.drain();
        ASSERT_EQ(events.size(), 2);
        EXPECT_EQ(events.first().first, QStringLiteral("showFailureToast"));
        EXPECT_EQ(events.first().second.value(QStringLiteral("message")).toString(),
                  displayName(permission) + QStringLiteral(" 권한이 필요해요 — 설정 › 권한에서 켤 수 있어요"));
        // Still the single request of the first call, after four calls in all.
        EXPECT_EQ(probe.requests.size(), 1);
        EXPECT_EQ(relaunches, 0);

        // Both fakes outlive this round, so their records are emptied; otherwise the counts of one
        // would fail for the next permission.
        probe.requests.clear();
        presenter.shown.clear();
    }
}

TEST_F(PermissionsModelTest, GrantedPassesAtOnceAndX11GrantsBoth)
{
    probe.granted = {Permission::screenRecording};
    PermissionsModel model(probe, presenter);
    EXPECT_TRUE(model.ensureGranted(Permission::screenRecording));
    EXPECT_TRUE(probe.requests.isEmpty());
    EXPECT_TRUE(presenter.shown.isEmpty());
    // A permission that is already granted leaves no trace in Settings, so it does not count as
    // requested if it is later withdrawn.
    EXPECT_FALSE(Settings::contains(PermissionsModel::requestedKey(Permission::screenRecording)));

    // The real X11 probe replaces the fake: both permissions read as granted, and the last field
    // shows that neither was ever requested.
    X11PermissionProbe x11;
    PermissionsModel onX11(x11, presenter);
    for (const Permission permission : allPermissions()) {
        EXPECT_TRUE(onX11.ensureGranted(permission));
        EXPECT_EQ(onX11.states().value(permission),
                  (PermissionState{permission, true, false}));
    }
    EXPECT_TRUE(presenter.shown.isEmpty());
}

TEST_F(PermissionsModelTest, AlertTextsAndButtons)
{
    // The order of the buttons matters as much as their text, since the presenter answers with an
    // index: 0 opens settings, 1 relaunches and 2 postpones.
    EXPECT_EQ(PermissionsModel::alertFor(Permission::screenRecording, true),
              (PermissionAlert{QStringLiteral("화면 기록 권한이 필요해요"),
                               QStringLiteral("화면을 캡처해 메모로 남겨요. 캡처 단축키가 아무 일도 "
                                              "하지 않아요.\n\n설정에서 켠 뒤에는 앱을 한 번 다시 "
                                              "열어야 적용돼요."),
                               {QStringLiteral("시스템 설정 열기"), QStringLiteral("앱 다시 열기"),
                                QStringLiteral("나중에")}}));
    // Without the relaunch button "나중에" moves up from index 2 to index 1, so the same answer means
    // different things in the two alerts.
    EXPECT_EQ(PermissionsModel::alertFor(Permission::accessibility, false),
              (PermissionAlert{QStringLiteral("손쉬운 사용 권한이 필요해요"),
                               QStringLiteral("선택한 텍스트를 메모에 인용으로 넣어요. 메모창은 "
                                              "그대로 열리고, 선택한 글만 안 들어와요."),
                               {QStringLiteral("시스템 설정 열기"), QStringLiteral("나중에")}}));
}

TEST_F(PermissionsModelTest, AlertButtonsDoWhatTheySay)
{
    PermissionsModel model(probe, presenter);
    int relaunches = 0;
    // Counts instead of starting a process, so the relaunch button can be pressed inside the test.
    model.setRelauncher([&] { ++relaunches; });
    // An answer of -1 matches no button and must do nothing. Index 1 appears under both layouts,
    // since it relaunches only where a relaunch was offered.
    struct Case {
        Permission permission;
        bool offerRelaunch;
        int answer;
        bool opensSettings;
        int relaunches;
    } cases[] = {
        {Permission::screenRecording, true, 0, true, 0},
        {Permission::screenRecording, true, 1, false, 1},
        {Permission::screenRecording, true, 2, false, 0},
        {Permission::accessibility, false, 1, false, 0}, // the second button is "나중에" here
        {Permission::accessibility, false, -1, false, 0},
    };
    for (const Case &c : cases) {
        // The relauncher holds this counter by reference, so resetting it makes each row count
        // from zero.
        relaunches = 0;
        presenter.answer = c.answer;
        model.presentPermissionAlert(c.permission, c.offerRelaunch);
        const auto events = posted.drain();
        EXPECT_EQ(events.size(), c.opensSettings ? 1 : 0) << c.answer;
        if (c.opensSettings) {
            EXPECT_EQ(events.first().first, QStringLiteral("openSettings"));
            EXPECT_EQ(events.first().second.value(QStringLiteral("section")).toString(),
                      QStringLiteral("permissions"));
        }
        EXPECT_EQ(relaunches, c.relaunches) << c.answer;
    }
}

TEST_F(PermissionsModelTest, LegacyRequestFlagsMoveOnce)
{
    Settings::setValue(QStringLiteral("screenRecordingRequested"), true);
    Settings::setValue(QStringLiteral("accessibilityRequested"), false);
    QSignalSpy spy(&Settings::notifier(), &platform::SettingsNotifier::changed);
    // Building the model is what moves the flags, so the old keys must be in place before this
    // line. The old screen recording key is already gone before states() is first called.
    PermissionsModel model(probe, presenter);

    EXPECT_FALSE(Settings::contains(QStringLiteral("screenRecordingRequested")));
    EXPECT_TRUE(model.states().value(Permission::screenRecording).wasRequested);
    // A legacy flag that reads false stays where it is and moves nothing.
    EXPECT_TRUE(Settings::contains(QStringLiteral("accessibilityRequested")));
    EXPECT_FALSE(model.states().value(Permission::accessibility).wasRequested);
    // States are keyed by permission, and both are listed whether or not a flag was ever stored
    // for them.
    EXPECT_EQ(model.states().size(), 2);
}

TEST_F(PermissionsModelTest, RelaunchRunsTheProgramAgainThroughTheShell)
{
    // A program path with quotes and a semicolon: it reaches the shell as $0 and runs as is.
    const QString marker = tempPath() + QStringLiteral("/relaunched");
    // Pasted into a shell command line, this path would break at the quote, the semicolon or the
    // spaces; the marker appears only if it arrives in one piece.
    const QString program = tempPath() + QStringLiteral("/it's; a \"program\"");
    test::writeFile(program, ("#!/bin/sh\ntouch '" + marker + "'\n").toUtf8());
    // The script must be executable for the shell to run it by its path; the other permission bits
    // are kept.
    QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);

    QString error;
    ASSERT_TRUE(startRelaunch(program, &error)) << error.toStdString();
    // A true result says only that the launch began. The script runs in its own time, so the test
    // waits for the marker instead of checking once.
    EXPECT_TRUE(test::processEventsUntil([&] { return QFile::exists(marker); }));
}

TEST_F(PermissionsModelTest, RelaunchFailsWithAReasonWhenTheShellCannotStart)
{
    QString error;
    // The third argument names the shell to use. This one does not exist, so the start itself
    // fails, although the program to be run is an ordinary one, and the reason comes back through
    // the error string.
    EXPECT_FALSE(startRelaunch(QStringLiteral("/bin/true"), &error,
                               tempPath() + QStringLiteral("/no-shell")));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
} // namespace quorlin::capture
