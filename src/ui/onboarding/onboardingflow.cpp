/*
 * Drives the onboarding card from a current step that is read from the settings on a first run and
 * from a member in the tour. On a first run, moving only writes the setting; the change notice
 * comes back through storedValueChanged(), which adjusts the polling and emits stepChanged.
 * start() and stop() switch the active flag, and syncPolling() weighs it with the mode and step to
 * start or cancel the permission poll. A sign-in seen while active leads to complete() and
 * dismiss(), after which start() has no effect.
 */
#include "ui/onboarding/onboardingflow.h"

#include "capture/permissionsmodel.h"
#include "platform/settings.h"
#include "platform/threading.h"
#include "services/authcontroller.h"

#include <QGuiApplication>

namespace quorlin::ui::onboarding {

const QString OnboardingFlow::closeText = QStringLiteral("닫기");
const QString OnboardingFlow::laterText = QStringLiteral("나중에");
const QString OnboardingFlow::backText = QStringLiteral("이전");
const QString OnboardingFlow::nextText = QStringLiteral("계속");
const QString OnboardingFlow::startText = QStringLiteral("시작하기");

namespace {

QString key(const char *name) { return QString::fromLatin1(name); }

} // namespace

// m_calls reads m_setup, not the moved-from parameter, so m_setup must stay declared before it in
// the class.
OnboardingFlow::OnboardingFlow(Setup setup, QObject *parent)
    : QObject(parent),
      m_setup(std::move(setup)),
      m_calls(m_setup.calls ? *m_setup.calls : platform::DelayedCalls::system())
{
    Q_ASSERT(isGuiThread());
    Q_ASSERT(m_setup.auth && m_setup.permissions);
    m_wasSignedIn = isSignedIn();
    connect(m_setup.auth, &services::AuthController::stateChanged, this, &OnboardingFlow::authStateChanged);
    connect(&platform::Settings::notifier(), &platform::SettingsNotifier::changed, this,
            &OnboardingFlow::storedValueChanged);
    // Re-reads at once when the user comes back to the program, instead of waiting for the next
    // poll.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && m_active && m_setup.mode == OnboardingMode::firstRun
            && currentStep() == OnboardingStep::permissions)
            refreshPermissions();
    });
}

OnboardingFlow::~OnboardingFlow() { stop(); }

OnboardingStep OnboardingFlow::currentStep() const
{
    if (m_setup.mode == OnboardingMode::tour)
        return m_tourStep;
    return parseStep(platform::Settings::value(key(stepKey)).toString()).value_or(OnboardingStep::welcome);
}

std::optional<qsizetype> OnboardingFlow::currentIndex() const
{
    const qsizetype index = steps().indexOf(currentStep());
    return index >= 0 ? std::optional<qsizetype>(index) : std::nullopt;
}

bool OnboardingFlow::isLastStep() const
{
    const QList<OnboardingStep> list = steps();
    return !list.isEmpty() && currentStep() == list.last();
}

bool OnboardingFlow::isSignedIn() const { return m_setup.auth->state().isSignedIn(); }

OnboardingFlow::Navigation OnboardingFlow::navigation() const
{
    Navigation shown;
    // A step that is not in the list counts as the first one, so it offers no way back by itself.
    const bool pastFirst = currentIndex().value_or(0) >= 1;
    const bool last = isLastStep();
    if (m_setup.mode == OnboardingMode::tour) {
        shown.left = last ? Navigation::Left::none : Navigation::Left::close;
        shown.back = last || pastFirst;
        shown.forward = last ? Navigation::Forward::close : Navigation::Forward::next;
        shown.escapeCloses = true;
        return shown;
    }
    shown.left = last ? Navigation::Left::none : Navigation::Left::later;
    shown.back = !m_setup.startAtSignIn && (last || pastFirst);
    shown.forward = last ? Navigation::Forward::start : Navigation::Forward::next;
    shown.forwardEnabled = !last || isSignedIn();
    return shown;
}

void OnboardingFlow::start()
{
    if (m_active || m_dismissed)
        return;
    m_active = true;
    if (m_setup.mode == OnboardingMode::firstRun) {
        // An empty stored string is passed on as no value, the same as a key that was never
        // written.
        const QString saved = platform::Settings::value(key(stepKey)).toString();
        const OnboardingStep start = resolveStart(
            m_setup.startAtSignIn, saved.isEmpty() ? std::nullopt : std::optional<QString>(saved),
            legacyStepIndex(platform::Settings::value(key(legacyStepKey))));
        platform::Settings::setValue(key(stepKey), rawValue(start));
        platform::Settings::remove(key(legacyStepKey));
    }
    // Only a change seen from now on completes: a user signed in already presses "시작하기".
    m_wasSignedIn = isSignedIn();
    // If the step written above has already started the poll through its change notice, this does
    // nothing, because m_poll is set.
    syncPolling();
}

void OnboardingFlow::stop()
{
    m_active = false;
    syncPolling();
}

void OnboardingFlow::setCurrentStep(OnboardingStep step)
{
    if (m_setup.mode == OnboardingMode::tour) {
        if (m_tourStep == step)
            return;
        m_tourStep = step;
        Q_EMIT stepChanged();
        return;
    }
    // The stored value is the state; its change notice (storedValueChanged) tells every card.
    platform::Settings::setValue(key(stepKey), rawValue(step));
}

void OnboardingFlow::goNext()
{
    const QList<OnboardingStep> list = steps();
    const auto index = currentIndex();
    if (!index || *index + 1 >= list.size())
        return;
    setCurrentStep(list[*index + 1]);
}

void OnboardingFlow::goBack()
{
    if (!navigation().back)
        return;
    const auto index = currentIndex();
    // navigation() also offers back on the last step, which is index 0 in a list of one, so the
    // index needs its own check.
    if (!index || *index == 0)
        return;
    setCurrentStep(steps()[*index - 1]);
}

void OnboardingFlow::skipToSignIn()
{
    if (navigation().left != Navigation::Left::later)
        return;
    setCurrentStep(OnboardingStep::ready);
}

void OnboardingFlow::close()
{
    if (m_setup.mode == OnboardingMode::tour)
        dismiss();
}

bool OnboardingFlow::complete()
{
    if (m_setup.mode != OnboardingMode::firstRun || !isSignedIn())
        return false;
    platform::Settings::setValue(key(completedKey), true);
    if (m_setup.recordCompletion)
        m_setup.recordCompletion();
    // Written before dismiss(), so the finished step is not what currentStep() reports afterwards.
    platform::Settings::setValue(key(stepKey), rawValue(OnboardingStep::welcome));
    dismiss();
    return true;
}

void OnboardingFlow::dismiss()
{
    stop();
    if (m_dismissed)
        return;
    // Set before the signal, so a slot that calls close() in response can't make it fire twice.
    m_dismissed = true;
    Q_EMIT dismissed();
}

void OnboardingFlow::refreshPermissions()
{
    capture::PermissionsModel &model = *m_setup.permissions;
    model.refresh();
    // A missing entry counts as not granted, and the end() test has to come before the entry is
    // read.
    const auto screen = model.states().find(capture::Permission::screenRecording);
    if (m_setup.mode != OnboardingMode::firstRun || screen == model.states().end() || !screen->isGranted
        || platform::Settings::value(key(capturePrimedKey), false).toBool()
        || currentStep() != OnboardingStep::permissions)
        return;
    // Stored before the prompt starts, so a later pass can never raise it again.
    platform::Settings::setValue(key(capturePrimedKey), true);
    // Queued, so the prompt runs from the event loop and not inside this refresh. The lambda holds
    // its own copy of the function, and the call is dropped if the flow is destroyed first.
    if (m_setup.primeScreenCapture)
        QMetaObject::invokeMethod(this, [prime = m_setup.primeScreenCapture] { prime(); }, Qt::QueuedConnection);
}

void OnboardingFlow::syncPolling()
{
    const bool wanted = m_active && m_setup.mode == OnboardingMode::firstRun
        && currentStep() == OnboardingStep::permissions;
    if (wanted && !m_poll) {
        poll();
    } else if (!wanted && m_poll) {
        m_poll->cancel();
        m_poll.reset();
    }
}

void OnboardingFlow::poll()
{
    refreshPermissions();
    // Each call is single-shot. m_poll has to be cleared before syncPolling(), which starts a new
    // poll only when none is pending; otherwise polling would end after one round.
    m_poll = m_calls.callLater(pollInterval, this, [this] {
        m_poll.reset();
        syncPolling();
    });
}

void OnboardingFlow::storedValueChanged(const QString &changed)
{
    ++m_shortcutRevision;
    Q_EMIT shortcutRevisionChanged();
    if (changed == key(stepKey) && m_setup.mode == OnboardingMode::firstRun) {
        syncPolling();
        Q_EMIT stepChanged();
    }
}

void OnboardingFlow::authStateChanged()
{
    const bool signedIn = isSignedIn();
    // Only a change from signed out to signed in counts; a notice that goes from signed in to
    // signed in does not complete. The old value is replaced before the signal, so a nested notice
    // can't count the same arrival again.
    const bool arrived = signedIn && !m_wasSignedIn;
    m_wasSignedIn = signedIn;
    Q_EMIT signedInChanged();
    if (arrived && m_active && m_setup.mode == OnboardingMode::firstRun)
        complete();
}

} // namespace quorlin::ui::onboarding
