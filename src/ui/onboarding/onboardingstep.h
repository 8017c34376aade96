#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace quorlin::ui::onboarding {

// The steps of the onboarding card in their order, which is also the order of the progress bar
// and of "계속" and "이전".
enum class OnboardingStep { welcome, memo, wiki, chat, data, permissions, ready };

// firstRun: all seven steps, ends with sign-in. tour: welcome through data, stores nothing.
enum class OnboardingMode { firstRun, tour };

// "welcome", "memo", ... as stored under "onboardingStepID".
QString rawValue(OnboardingStep step);
// The label shown above the page: "환영합니다", "메모", "위키", "대화", "저장과 전송", "권한",
// "준비 완료".
QString stepLabel(OnboardingStep step);
// The step whose raw value text is exactly (case-sensitive, untrimmed); none for anything else.
std::optional<OnboardingStep> parseStep(const QString &text);
// The steps of a mode, in step order.
QList<OnboardingStep> stepsFor(OnboardingMode mode);

// The legacy "onboardingStep" value as an integer: an int, or a text that is a whole decimal
// number (INI files give back every value as text); none when absent or anything else.
std::optional<int> legacyStepIndex(const QVariant &stored);

// Where a first run starts: ready when startAtSignIn; else the saved step when savedId parses;
// else by the legacy index (none or 0: welcome, 1: permissions, 2 or 3: ready, other: welcome).
OnboardingStep resolveStart(bool startAtSignIn, const std::optional<QString> &savedId,
                            std::optional<int> legacyIndex);

} // namespace quorlin::ui::onboarding
