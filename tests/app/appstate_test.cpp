#include "app/appstate.h"

#include "appstatefixture.h"
#include "scriptedchatengine.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace quorlin::app {
namespace {

using AppStateTest = test::AppStateFixture;

TEST_F(AppStateTest, StartsEmptyAndIdle)
{
    AppState &s = state();
    EXPECT_EQ(s.processingQueue(), nullptr);
    EXPECT_EQ(s.chatEngine(), nullptr);
    EXPECT_EQ(s.searchEngine(), nullptr);
    EXPECT_EQ(s.wikiResynthesizer(), nullptr);
    EXPECT_TRUE(s.pendingConversations().isEmpty());
    EXPECT_EQ(s.pendingRequest(), std::nullopt);
    EXPECT_EQ(s.modelStatus(), ModelStatus::idle());
    EXPECT_FALSE(s.isOnboardingPresented());
    EXPECT_TRUE(s.chatFailures().isEmpty());
    // The repositories work over the one database.
    EXPECT_TRUE(s.conversationRepository().all().ok());
}

// Each value setter stores an equal value silently and announces a different one once.
TEST_F(AppStateTest, ValueSettersAnnounceOnlyChanges)
{
    AppState &s = state();
    struct Case {
        const char *name;
        void (AppState::*signal)();
        std::function<void()> setFirst;
        std::function<void()> setEqual;
        std::function<void()> setOther;
    };
    const Case cases[] = {
        {"model status", &AppState::modelStatusChanged,
         [&] { s.setModelStatus(ModelStatus::downloading(0.5)); },
         [&] { s.setModelStatus(ModelStatus::downloading(0.5)); },
         [&] { s.setModelStatus(ModelStatus::downloading(0.51)); }},
        {"request", &AppState::pendingRequestChanged,
         [&] { s.setPendingRequest(AppRequest::settings(SettingsPage::account)); },
         [&] { s.setPendingRequest(AppRequest::settings(SettingsPage::account)); },
         [&] { s.setPendingRequest(AppRequest::settings()); }},
        {"streaming text", &AppState::streamingTextChanged,
         [&] { s.setStreamingText({{QStringLiteral("c"), QStringLiteral("부분")}}); },
         [&] { s.setStreamingText({{QStringLiteral("c"), QStringLiteral("부분")}}); },
         [&] { s.setStreamingText({{QStringLiteral("c"), QStringLiteral("부분 더")}}); }},
        {"onboarding", &AppState::onboardingPresentedChanged,
         [&] { s.setOnboardingPresented(true); }, [&] { s.setOnboardingPresented(true); },
         [&] { s.setOnboardingPresented(false); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.setFirst();
        QSignalSpy spy(&s, c.signal);
        c.setEqual();
        EXPECT_EQ(spy.count(), 0);
        c.setOther();
        EXPECT_EQ(spy.count(), 1);
    }
}

TEST_F(AppStateTest, EnginesAndFailuresAlwaysAnnounce)
{
    AppState &s = state();
    const auto engine = std::make_shared<test::ScriptedChatEngine>(test::ScriptedChatEngine::Script());
    QSignalSpy engines(&s, &AppState::chatEngineChanged);
    s.setChatEngine(engine);
    s.setChatEngine(engine);
    EXPECT_EQ(engines.count(), 2);
    s.setChatEngine(nullptr);
    s.setChatEngine(nullptr);
    EXPECT_EQ(engines.count(), 4);

    QSignalSpy failures(&s, &AppState::chatFailuresChanged);
    s.setChatFailures({});
    s.setChatFailures({});
    EXPECT_EQ(failures.count(), 2);
}

TEST(AppRequestTest, EqualityComparesTheCaseAndItsPayload)
{
    EXPECT_EQ(AppRequest::newChat(), AppRequest::newChat());
    EXPECT_EQ(AppRequest::settings(SettingsPage::ai), AppRequest::settings(SettingsPage::ai));
    EXPECT_NE(AppRequest::settings(SettingsPage::ai), AppRequest::settings());
    EXPECT_NE(AppRequest::settings(), AppRequest::newChat());
    EXPECT_EQ(AppRequest::showDestination(SidebarDestination::wiki),
              AppRequest::showDestination(SidebarDestination::wiki));
    EXPECT_NE(AppRequest::showDestination(SidebarDestination::wiki),
              AppRequest::showDestination(SidebarDestination::convos));
    EXPECT_NE(AppRequest::commandPalette(), AppRequest::newChat());
}

} // namespace
} // namespace quorlin::app
