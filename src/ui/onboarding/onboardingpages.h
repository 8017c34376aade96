#pragma once

#include "ui/onboarding/onboardingstep.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace quorlin::ui::onboarding {

class OnboardingFlow;

// What the pages are built from: the card's flow (its auth, permissions and mode) and the two
// things the program hands in.
struct PageContext {
    OnboardingFlow *flow = nullptr;
    // The folder where notes, wiki pages and captures are kept, named on the data page.
    QString dataRoot;
    // "앱 다시 열기".
    std::function<void()> relaunch;
};

// One page per step, a vertical stack beginning with the page header. The pages never change the
// step and never dismiss the card; they start no work of their own.
QWidget *welcomePage();
// Reads the current system-wide shortcuts ("단축키 없음" for one that was cleared).
QWidget *memoPage();
QWidget *wikiPage();
QWidget *chatPage();
QWidget *dataPage(const PageContext &context);
// Follows the permission model; the rows change form when the states do.
QWidget *permissionsPage(const PageContext &context);
// The confirmation when signed in, else the sign-in card.
QWidget *readyPage(const PageContext &context);

QWidget *pageFor(OnboardingStep step, const PageContext &context);

// The texts that depend on the platform or the state.
// The data page's lead names the data folder, from "~" under the home folder; a path longer
// than longestShownPath characters shows "…" for its middle folders, and the path carries a word
// joiner (U+2060) after each "/", so a line breaks before it, never inside it.
constexpr qsizetype longestShownPath = 40;
QString dataLead(const QString &dataRoot);
QString readyLead(const std::optional<QString> &email);
QString permissionCaption(bool accessibility, bool granted, bool requested);

} // namespace quorlin::ui::onboarding
