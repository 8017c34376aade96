// The onboarding's state machine without its card: the start step with stored and legacy
// values, the navigation bar per mode and step, completion by "시작하기" and by signing in, the
// tour's silence, and the permission watch.
#include "onboardingfixture.h"
#include "platform/settings.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace quorlin::ui::onboarding {
namespace {

using namespace std::chrono_literals;
using Navigation = OnboardingFlow::Navigation;
using Step = OnboardingStep;

// Drives OnboardingFlow with no widget and checks its step, its navigation record, the keys it
// stores and the signals it sends. A test puts settings and sign-in in place first, because
// start() takes both into account, then moves the flow and reads the result. Settings are reached
// through static calls, so a step stored by one flow is what the next one resumes from; tests
// making several flows either clear them or rely on that. Permissions and time come from the
// fixture, so polling advances only when a test steps it.
class OnboardingFlowTest : public test::OnboardingFixture {
protected:
    // An invalid QVariant becomes an empty string here, so this cannot tell an absent key from
    // empty text; the legacy key is checked with contains() for that reason.
    static QString stored(const char *key) { return platform::Settings::value(QString::fromLatin1(key)).toString(); }
    static void store(const char *key, const QVariant &value)
    {
        platform::Settings::setValue(QString::fromLatin1(key), value);
    }
    // Everything in the settings file, for checking that nothing was written.
    static QMap<QString, QVariant> allStored()
    {
        // QMap compares by content, so two snapshots are equal exactly when they hold the same
        // keys with the same values.
        QMap<QString, QVariant> values;
        for (const QString &key : platform::Settings::keysWithPrefix(QString()))
            values.insert(key, platform::Settings::value(key));
        return values;
    }
};

TEST_F(OnboardingFlowTest, StepsParseOnlyExactRawValuesAndTheTourEndsAtData)
{
    EXPECT_EQ(stepsFor(OnboardingMode::firstRun).size(), 7);
    EXPECT_EQ(stepsFor(OnboardingMode::tour),
              (QList<Step>{Step::welcome, Step::memo, Step::wiki, Step::chat, Step::data}));
    // In first-run order, because the loop uses the same index for both lists; a step added or
    // moved in stepsFor needs its label moved here too.
    const QStringList labels{"환영합니다", "메모", "위키", "대화", "저장과 전송", "권한", "준비 완료"};
    for (qsizetype i = 0; i < labels.size(); ++i) {
        const Step step = stepsFor(OnboardingMode::firstRun)[i];
        EXPECT_EQ(stepLabel(step), labels[i]);
        EXPECT_EQ(parseStep(rawValue(step)), step);
    }
    // No trimming, case folding or index is accepted: "wiki" is a raw value, while "Wiki", " wiki"
    // and "wiki " are not.
    for (const char *text : {"Wiki", " wiki", "wiki ", "", "7", "READY"})
        EXPECT_FALSE(parseStep(QString::fromUtf8(text))) << text;
}

// resolveStart and the legacy index, through a first-run start with the stored values.
TEST_F(OnboardingFlowTest, TheStartStepFollowsStoredAndLegacyValues)
{
    // The order of precedence is startAtSignIn, then a saved id that parses, then the legacy
    // index, then welcome. Legacy 0 means welcome, 1 permissions, 2 and 3 ready; anything else,
    // such as 4, -1 or a list, falls back to welcome. So "Wiki" with legacy 3 gives ready: the id
    // fails to parse and the index decides.
    const struct {
        const char *name;
        bool startAtSignIn;
        QVariant savedId; // invalid: absent
        QVariant legacy;  // invalid: absent
        Step expected;
    } cases[] = {
        {"nothing stored", false, {}, {}, Step::welcome},
        {"legacy 0", false, {}, 0, Step::welcome},
        {"legacy 1", false, {}, 1, Step::permissions},
        {"legacy 2", false, {}, 2, Step::ready},
        {"legacy 3", false, {}, 3, Step::ready},
        {"legacy 4", false, {}, 4, Step::welcome},
        {"legacy -1", false, {}, -1, Step::welcome},
        {"legacy '2' read back as text", false, {}, QStringLiteral("2"), Step::ready},
        {"legacy 'x'", false, {}, QStringLiteral("x"), Step::welcome},
        {"legacy a list", false, {}, QStringList{"1"}, Step::welcome},
        {"saved wiki beats legacy 3", false, QStringLiteral("wiki"), 3, Step::wiki},
        {"saved Wiki (wrong case) falls to legacy 3", false, QStringLiteral("Wiki"), 3, Step::ready},
        {"saved unknown", false, QStringLiteral("intro"), {}, Step::welcome},
        {"saved empty with legacy 1", false, QString(), 1, Step::permissions},
        {"start at sign-in beats saved memo", true, QStringLiteral("memo"), 0, Step::ready},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each flow stores its step on start, so without this a row would resume from the previous
        // row's result.
        platform::Settings::clear();
        // isValid() asks whether the variant holds a type, so the "saved empty" row, a null
        // QString, is still written, while {} leaves the key absent.
        if (c.savedId.isValid())
            store(OnboardingFlow::stepKey, c.savedId);
        if (c.legacy.isValid())
            store(OnboardingFlow::legacyStepKey, c.legacy);

        OnboardingFlow flow(flowSetup(OnboardingMode::firstRun, c.startAtSignIn));
        flow.start();
        EXPECT_EQ(flow.currentStep(), c.expected);
        // Starting writes the resolved step back under the new key and drops the legacy one, even
        // when the legacy value was not used, as in the row where "wiki" beats 3.
        EXPECT_EQ(stored(OnboardingFlow::stepKey), rawValue(c.expected));
        EXPECT_FALSE(platform::Settings::contains(QString::fromLatin1(OnboardingFlow::legacyStepKey)));
    }
}

TEST_F(OnboardingFlowTest, TheNavigationBarFollowsModeStepAndSignIn)
{
    using L = Navigation::Left;
    using F = Navigation::Forward;
    // The left button is "close" in the tour and "later" in the first run, and gone on the last
    // step. Back is missing on the step the flow opened at, which is why "returning ready" has
    // none although ready is the last step. Forward is disabled only on ready while signed out,
    // and Escape works only in the tour.
    const struct {
        const char *name;
        OnboardingMode mode;
        bool startAtSignIn;
        Step step;
        bool signedIn;
        Navigation expected; // left, back, forward, enabled, escape
    } cases[] = {
        {"tour welcome", OnboardingMode::tour, false, Step::welcome, false, {L::close, false, F::next, true, true}},
        {"tour chat", OnboardingMode::tour, false, Step::chat, false, {L::close, true, F::next, true, true}},
        {"tour data", OnboardingMode::tour, false, Step::data, true, {L::none, true, F::close, true, true}},
        {"first welcome", OnboardingMode::firstRun, false, Step::welcome, false, {L::later, false, F::next, true, false}},
        {"first memo", OnboardingMode::firstRun, false, Step::memo, false, {L::later, true, F::next, true, false}},
        {"first permissions", OnboardingMode::firstRun, false, Step::permissions, true, {L::later, true, F::next, true, false}},
        {"first ready signed out", OnboardingMode::firstRun, false, Step::ready, false, {L::none, true, F::start, false, false}},
        {"first ready signed in", OnboardingMode::firstRun, false, Step::ready, true, {L::none, true, F::start, true, false}},
        {"returning ready", OnboardingMode::firstRun, true, Step::ready, false, {L::none, false, F::start, false, false}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each row a fresh fixture, so a sign-in from one row does not reach the next.
        // Teardown comes first because gtest has already run SetUp once and will run TearDown once
        // more at the end.
        TearDown();
        SetUp();
        // Before the flow starts, since signing in during a first run completes it.
        if (c.signedIn)
            signIn();
        OnboardingFlow flow(flowSetup(c.mode, c.startAtSignIn));
        flow.start();
        // The bound ends the loop if the step is never reached; the ASSERT below then reports it.
        for (int i = 0; i < 7 && flow.currentStep() != c.step; ++i)
            flow.goNext();
        ASSERT_EQ(flow.currentStep(), c.step);
        EXPECT_EQ(flow.navigation(), c.expected);
    }
}

TEST_F(OnboardingFlowTest, LaterSkipsToReadyAndBackReturnsToPermissions)
{
    OnboardingFlow flow(flowSetup(OnboardingMode::firstRun));
    flow.start();
    QSignalSpy changed(&flow, &OnboardingFlow::stepChanged);
    flow.skipToSignIn();
    EXPECT_EQ(flow.currentStep(), Step::ready);
    EXPECT_EQ(stored(OnboardingFlow::stepKey), QStringLiteral("ready"));
    flow.goNext(); // nothing after ready
    EXPECT_EQ(flow.currentStep(), Step::ready);
    // Back goes to the neighbour in the step list, not to welcome, where the skip came from.
    flow.goBack();
    EXPECT_EQ(flow.currentStep(), Step::permissions);
    // One for the skip and one for the step back; goNext on the last step emits nothing.
    EXPECT_EQ(changed.count(), 2);
    // Not signed in: "시작하기" changes nothing.
    flow.goNext();
    EXPECT_FALSE(flow.complete());
    EXPECT_FALSE(platform::Settings::value(QStringLiteral("hasCompletedOnboarding"), false).toBool());
    EXPECT_EQ(m_completions, 0);
}

TEST_F(OnboardingFlowTest, SigningInCompletesAtAnyStepButAnEarlierSignInWaitsForStart)
{
    {
        OnboardingFlow flow(flowSetup(OnboardingMode::firstRun));
        QSignalSpy dismissed(&flow, &OnboardingFlow::dismissed);
        flow.start();
        flow.goNext();
        ASSERT_EQ(flow.currentStep(), Step::memo);
        signIn();
        EXPECT_TRUE(platform::Settings::value(QStringLiteral("hasCompletedOnboarding")).toBool());
        // Completion rewinds the stored step from memo to welcome, so a later first run would open
        // at the beginning.
        EXPECT_EQ(stored(OnboardingFlow::stepKey), QStringLiteral("welcome"));
        EXPECT_EQ(m_completions, 1);
        EXPECT_EQ(dismissed.count(), 1);
        // Dismissed once only, and a stopped flow completes nothing more.
        m_auth->signOut();
        signIn();
        EXPECT_EQ(dismissed.count(), 1);
        EXPECT_EQ(m_completions, 1);
    }
    // Already signed in when the card comes: it waits for "시작하기" on ready.
    platform::Settings::clear();
    // The account is still signed in from the block above. Only a sign-in that happens while the
    // flow runs completes it by itself.
    OnboardingFlow flow(flowSetup(OnboardingMode::firstRun, true));
    QSignalSpy dismissed(&flow, &OnboardingFlow::dismissed);
    flow.start();
    EXPECT_EQ(dismissed.count(), 0);
    EXPECT_EQ(flow.currentStep(), Step::ready);
    ASSERT_TRUE(flow.navigation().forwardEnabled);
    EXPECT_TRUE(flow.complete());
    EXPECT_EQ(dismissed.count(), 1);
    // The counter belongs to the fixture and carries over: one from the first flow, one from this.
    EXPECT_EQ(m_completions, 2);
}

TEST_F(OnboardingFlowTest, TheTourWritesNothingAndNeverCompletes)
{
    // A saved step the tour must neither open at nor overwrite.
    store(OnboardingFlow::stepKey, QStringLiteral("permissions"));
    const auto before = allStored();
    OnboardingFlow flow(flowSetup(OnboardingMode::tour));
    QSignalSpy dismissed(&flow, &OnboardingFlow::dismissed);
    flow.start();
    EXPECT_EQ(flow.currentStep(), Step::welcome);
    // Data is four steps from welcome, so the last two calls show that goNext stops there.
    for (int i = 0; i < 6; ++i)
        flow.goNext();
    EXPECT_EQ(flow.currentStep(), Step::data);
    flow.goBack();
    flow.skipToSignIn(); // not offered in the tour
    EXPECT_EQ(flow.currentStep(), Step::chat);
    signIn();
    EXPECT_EQ(dismissed.count(), 0);
    EXPECT_FALSE(flow.complete());
    flow.close();
    EXPECT_EQ(dismissed.count(), 1);
    EXPECT_EQ(allStored(), before);
    EXPECT_EQ(m_completions, 0);
    EXPECT_FALSE(flow.isPolling());
}

TEST_F(OnboardingFlowTest, PermissionsArePolledOnlyOnTheirStepAndPrimedOnce)
{
    m_probe.granted.clear();
    auto flow = std::make_unique<OnboardingFlow>(flowSetup(OnboardingMode::firstRun));
    flow->start();
    EXPECT_FALSE(flow->isPolling());
    EXPECT_EQ(m_calls.waitingCount(), 0);
    // Writing the key moves the running flow: no goNext is called, yet polling starts.
    store(OnboardingFlow::stepKey, QStringLiteral("permissions"));
    EXPECT_TRUE(flow->isPolling());

    // Granted while the page shows: seen within a second, the prompt raised once.
    m_probe.granted.insert(capture::Permission::screenRecording);
    // Advancing the fixture's clock makes the poll due; processEvents then delivers what it
    // queued.
    m_calls.advance(1s);
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_permissions->states().value(capture::Permission::screenRecording).isGranted);
    EXPECT_TRUE(platform::Settings::value(QStringLiteral("screenCapturePrimed")).toBool());
    EXPECT_EQ(m_primes, 1);
    m_calls.advance(1s);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_primes, 1);

    // Another step stops the polling; so does the card leaving, and a new card never primes again.
    flow->goNext();
    EXPECT_FALSE(flow->isPolling());
    flow->goBack();
    EXPECT_TRUE(flow->isPolling());
    flow->stop();
    EXPECT_FALSE(flow->isPolling());
    m_calls.advance(3s);
    // The old flow is destroyed only after the new one is built, which is harmless to the poll
    // count because it was stopped above.
    flow = std::make_unique<OnboardingFlow>(flowSetup(OnboardingMode::firstRun));
    flow->start();
    // The step stored by goBack brings the new flow straight to permissions, so it polls with the
    // permission already granted and still must not prime.
    ASSERT_EQ(flow->currentStep(), Step::permissions);
    m_calls.advance(2s);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_primes, 1);
    flow.reset();
    // Destroyed while polling and without stop(): the destructor has to cancel the waiting call.
    EXPECT_EQ(m_calls.waitingCount(), 0);
}

} // namespace
} // namespace quorlin::ui::onboarding
