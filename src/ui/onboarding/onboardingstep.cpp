/*
 * Defines the order of the onboarding steps, their stored ids and labels, and where a first run
 * begins. The allSteps table drives both parsing and the step list of each mode, so a new step has
 * to be added there as well as to the two switches. resolveStart() combines the saved id with the
 * integer that legacyStepIndex() reads from an older setting.
 */
#include "ui/onboarding/onboardingstep.h"

namespace quorlin::ui::onboarding {

namespace {

// The order here is the order in which stepsFor() lists the steps.
constexpr OnboardingStep allSteps[] = {OnboardingStep::welcome, OnboardingStep::memo,
                                       OnboardingStep::wiki,    OnboardingStep::chat,
                                       OnboardingStep::data,    OnboardingStep::permissions,
                                       OnboardingStep::ready};

} // namespace

QString rawValue(OnboardingStep step)
{
    switch (step) {
    case OnboardingStep::welcome: return QStringLiteral("welcome");
    case OnboardingStep::memo: return QStringLiteral("memo");
    case OnboardingStep::wiki: return QStringLiteral("wiki");
    case OnboardingStep::chat: return QStringLiteral("chat");
    case OnboardingStep::data: return QStringLiteral("data");
    case OnboardingStep::permissions: return QStringLiteral("permissions");
    case OnboardingStep::ready: return QStringLiteral("ready");
    }
    // Reached only by a value that is not one of the enumerators.
    return {};
}

QString stepLabel(OnboardingStep step)
{
    switch (step) {
    case OnboardingStep::welcome: return QStringLiteral("환영합니다");
    case OnboardingStep::memo: return QStringLiteral("메모");
    case OnboardingStep::wiki: return QStringLiteral("위키");
    case OnboardingStep::chat: return QStringLiteral("대화");
    case OnboardingStep::data: return QStringLiteral("저장과 전송");
    case OnboardingStep::permissions: return QStringLiteral("권한");
    case OnboardingStep::ready: return QStringLiteral("준비 완료");
    }
    return {};
}

// Compares with rawValue() instead of keeping a second table, so writing and reading an id cannot
// drift apart.
std::optional<OnboardingStep> parseStep(const QString &text)
{
    for (const OnboardingStep step : allSteps)
        if (rawValue(step) == text)
            return step;
    return std::nullopt;
}

// The step is appended before the test, so the tour includes data: five steps, against seven for
// the first run.
QList<OnboardingStep> stepsFor(OnboardingMode mode)
{
    QList<OnboardingStep> steps;
    for (const OnboardingStep step : allSteps) {
        steps.append(step);
        // The tour ends where the first run turns to the things only a new user needs.
        if (mode == OnboardingMode::tour && step == OnboardingStep::data)
            break;
    }
    return steps;
}

std::optional<int> legacyStepIndex(const QVariant &stored)
{
    if (!stored.isValid() || stored.isNull())
        return std::nullopt;
    // The stored type is checked first because QVariant would also convert a bool or a double to
    // an int; those count as no index.
    const int type = stored.typeId();
    if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt
        || type == QMetaType::ULongLong) {
        bool ok = false;
        const int value = stored.toInt(&ok);
        return ok ? std::optional<int>(value) : std::nullopt;
    }
    if (type == QMetaType::QString || type == QMetaType::QByteArray) {
        bool ok = false;
        // "2" gives 2, while "2.5" and an empty text fail the conversion and give none.
        const int value = stored.toString().toInt(&ok, 10);
        return ok ? std::optional<int>(value) : std::nullopt;
    }
    return std::nullopt;
}

OnboardingStep resolveStart(bool startAtSignIn, const std::optional<QString> &savedId,
                            std::optional<int> legacyIndex)
{
    if (startAtSignIn)
        return OnboardingStep::ready;
    // An id that does not parse is passed over, not treated as welcome: "Memo" with a legacy index
    // of 1 leads to permissions, because parseStep() is case-sensitive.
    if (savedId)
        if (const auto saved = parseStep(*savedId))
            return *saved;
    if (!legacyIndex)
        return OnboardingStep::welcome;
    switch (*legacyIndex) {
    case 1: return OnboardingStep::permissions;
    case 2:
    case 3: return OnboardingStep::ready;
    default: return OnboardingStep::welcome;
    }
}

} // namespace quorlin::ui::onboarding
