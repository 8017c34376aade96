/*
 * Calls the setters of one AppState, built by the fixture over a fresh database, and records the
 * signals they emit. Two kinds of signalling are pinned down: engines and chat failures are
 * announced again even when an equal value is set, while model status, onboarding, pending
 * conversations and streaming text are announced just for a difference. Where a signal names a
 * conversation, the new set is compared with the one before it, so entries that went away are
 * announced too.
 */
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
    EXPECT_EQ(s.modelStatus(), ModelStatus::idle());
    EXPECT_FALSE(s.isOnboardingPresented());
    EXPECT_TRUE(s.chatFailures().isEmpty());
    // The repositories work over the one database.
    EXPECT_TRUE(s.conversationRepository().all().ok());
}

TEST_F(AppStateTest, EnginesAndFailuresAlwaysAnnounce)
{
    AppState &s = state();
    const auto engine = std::make_shared<test::ScriptedChatEngine>(test::ScriptedChatEngine::Script());
    QSignalSpy engines(&s, &AppState::chatEngineChanged);
    s.setChatEngine(engine);
    s.setChatEngine(engine);
    // One signal per call, whatever was set before: two calls with the same engine make 2, two
    // more with null make 4.
    EXPECT_EQ(engines.count(), 2);
    s.setChatEngine(nullptr);
    s.setChatEngine(nullptr);
    EXPECT_EQ(engines.count(), 4);

    QSignalSpy failures(&s, &AppState::chatFailuresChanged);
    ChatFailure failure;
    failure.message = QStringLiteral("⚠️ 실패");
    const QMap<QString, ChatFailure> one{{QStringLiteral("c"), failure}};
    s.setChatFailures(one);
    s.setChatFailures(one);
    EXPECT_EQ(failures.count(), 2);
    s.setChatFailures({});
    s.setChatFailures({});
    // Clearing names c once more, as the conversation that lost its failure. The second clearing
    // has no conversation left to name, so the count stops at 3.
    ASSERT_EQ(failures.count(), 3);
    for (const QList<QVariant> &arguments : std::as_const(failures))
        EXPECT_EQ(arguments.at(0).toString(), QStringLiteral("c"));
    ASSERT_EQ(engines.count(), 4);
    EXPECT_EQ(engines.at(0).at(0).value<std::shared_ptr<chat::ChatEngineProtocol>>(), engine);
    EXPECT_EQ(engines.at(3).at(0).value<std::shared_ptr<chat::ChatEngineProtocol>>(), nullptr);
}

// The value signals carry the new value or the conversation that changed; an equal value is
// stored silently.
TEST_F(AppStateTest, ChangeSignalsCarryWhatChanged)
{
    AppState &s = state();
    const QString c = QStringLiteral("c");
    const QString d = QStringLiteral("d");
    QSignalSpy status(&s, &AppState::modelStatusChanged);
    s.setModelStatus(ModelStatus::downloading(0.5));
    s.setModelStatus(ModelStatus::downloading(0.5));
    ASSERT_EQ(status.count(), 1);
    EXPECT_EQ(status.at(0).at(0).value<ModelStatus>(), ModelStatus::downloading(0.5));

    QSignalSpy onboarding(&s, &AppState::onboardingPresentedChanged);
    s.setOnboardingPresented(true);
    s.setOnboardingPresented(true);
    ASSERT_EQ(onboarding.count(), 1);
    EXPECT_TRUE(onboarding.at(0).at(0).toBool());

    QSignalSpy pending(&s, &AppState::pendingConversationsChanged);
    s.setPendingConversations({c, d});
    s.setPendingConversations({c, d});
    s.setPendingConversations({d});
    ASSERT_EQ(pending.count(), 3);
    // From nothing to {c, d} names c and d, the equal set names nothing, and going on to {d} names
    // c because it left.
    EXPECT_EQ((QStringList{pending.at(0).at(0).toString(), pending.at(1).at(0).toString(),
                           pending.at(2).at(0).toString()}),
              (QStringList{c, d, c}));

    // A growing text announces only its new piece; any other change the whole text.
    QStringList announced;
    QObject::connect(&s, &AppState::answerTextAppended, &s, [&](const QString &id, const QString &text) {
        announced.append(QStringLiteral("+%1:%2").arg(id, text));
    });
    QObject::connect(&s, &AppState::answerTextReplaced, &s, [&](const QString &id, const QString &text) {
        announced.append(QStringLiteral("=%1:%2").arg(id, text));
    });
    // Both signals write into one list, so their order is checked as well. A conversation's first
    // text comes as a replacement, even d's empty one; "부분" to "부분 더" appends just " 더"; "다른" does
    // not begin with the old text and replaces it, while the unchanged d stays silent. Dropping
    // both entries replaces each text with an empty one.
    s.setStreamingText({{c, QStringLiteral("부분")}});
    s.setStreamingText({{c, QStringLiteral("부분")}});
    s.setStreamingText({{c, QStringLiteral("부분 더")}, {d, QString()}});
    s.setStreamingText({{c, QStringLiteral("다른")}, {d, QString()}});
    s.setStreamingText({});
    EXPECT_EQ(announced, (QStringList{QStringLiteral("=c:부분"), QStringLiteral("+c: 더"), QStringLiteral("=d:"),
                                      QStringLiteral("=c:다른"), QStringLiteral("=c:"), QStringLiteral("=d:")}));
}

} // namespace
} // namespace quorlin::app
