/*
 * Checks which endpoint the AI consumers are built over as the stored key, the sign-in and the
 * engines change. A test arranges those, calls reconfigureAI through wiring(), and then reads what
 * a recording factory wrote down and which chat engine the app state holds. The factory is moved
 * into the wiring, so the fixture shares its log through a shared pointer. Engines have to be
 * given before the call, because without them the wiring is expected to do nothing at all.
 */
#include "app/aiwiring.h"

#include "appstatefixture.h"
#include "processing/processingqueue.h"
#include "processing/sourcetext.h"
#include "scriptedchatengine.h"
#include "search/vectorsearchengine.h"
#include "wiki/wikiresynthesizer.h"
#include "platform/credentialstore.h"
#include "services/backendconfig.h"
#include "support/logcapture.h"

#include <QSignalSpy>
#include <QUuid>

#include <gtest/gtest.h>

namespace quorlin::app {
namespace {

// Records every route it is asked to build over; makes no real consumer.
class RecordingConsumers : public AIConsumerFactory {
public:
    // Entries stand in call order. A nullopt entry means the consumer was configured with no
    // route, which differs from not being called; chatEngine needs no optional, as an engine is
    // only ever requested for an existing route.
    struct Log {
        QList<std::optional<QUrl>> noteGenerator;
        QList<std::optional<QUrl>> wikiSynthesizer;
        QList<bool> catchUps;
        QList<QUrl> chatEngine;
    };

    explicit RecordingConsumers(std::shared_ptr<Log> log) : m_log(std::move(log)) {}

    void configureNoteGenerator(const std::shared_ptr<processing::ProcessingQueue> &,
                                const std::optional<services::AIRoute> &route) override
    {
        m_log->noteGenerator.append(endpoint(route));
    }
    void configureWikiSynthesizer(const std::shared_ptr<wiki::WikiResynthesizer> &,
                                  const std::optional<services::AIRoute> &route,
                                  bool catchUp) override
    {
        // Both lists grow in the same call, so equal indexes in wikiSynthesizer and catchUps
        // describe the same configuration.
        m_log->wikiSynthesizer.append(endpoint(route));
        m_log->catchUps.append(catchUp);
    }
    std::shared_ptr<chat::ChatEngineProtocol>
    makeChatEngine(const services::AIRoute &route,
                   const std::shared_ptr<search::VectorSearchEngine> &) override
    {
        m_log->chatEngine.append(route.endpoint);
        // A new object on each call, which lets a test tell by pointer whether the engine was
        // replaced.
        return std::make_shared<test::ScriptedChatEngine>(test::ScriptedChatEngine::Script());
    }

private:
    static std::optional<QUrl> endpoint(const std::optional<services::AIRoute> &route)
    {
        return route ? std::optional<QUrl>(route->endpoint) : std::nullopt;
    }
    std::shared_ptr<Log> m_log;
};

class AIWiringTest : public test::AppStateFixture {
protected:
    void SetUp() override
    {
        AppStateFixture::SetUp();
        qputenv("QUORLIN_BACKEND_URL", "http://127.0.0.1:9");
        qputenv("QUORLIN_OPENAI_BASE_URL", "http://127.0.0.1:8");
        // The store of the user's own key is the test run's Secret Service, under an account of
        // this test's own.
        if (!platform::deleteCredential(m_keyAccount))
            GTEST_SKIP() << "no Secret Service in this session";
    }
    // Also runs after SetUp has skipped the test, when m_wiring is still null; resetting it then
    // does nothing.
    void TearDown() override
    {
        // The wiring was built from state(), so it goes before the base fixture takes its own
        // parts down.
        m_wiring.reset();
        platform::deleteCredential(m_keyAccount);
        qunsetenv("QUORLIN_BACKEND_URL");
        qunsetenv("QUORLIN_OPENAI_BASE_URL");
        AppStateFixture::TearDown();
    }

    AIWiring &wiring()
    {
        // Built on first use, so a test can arrange the key and the session beforehand; after
        // m_wiring is reset, the next call builds a new one over the current state().
        if (!m_wiring)
            m_wiring = std::make_unique<AIWiring>(
                state(), std::make_unique<RecordingConsumers>(m_log), m_keyAccount);
        return *m_wiring;
    }

    // The engines the bootstrap makes, idle over the test's database.
    void giveEngines()
    {
        // Tests call this themselves rather than SetUp doing it, because one of them needs the
        // state without engines.
        AppState &s = state();
        storage::DatabaseQueue &queue = s.database().dbQueue();
        s.setProcessingQueue(std::make_shared<processing::ProcessingQueue>(
            s.sourceRepository(), s.embeddingService(), queue));
        s.setWikiResynthesizer(std::make_shared<wiki::WikiResynthesizer>(
            s.sourceRepository(), s.wikiRepository(), s.embeddingService()));
        s.setSearchEngine(std::make_shared<search::VectorSearchEngine>(
            s.embeddingService(), queue, locations(), &processing::sourcePromptText));
    }

    static QUrl openAI() { return services::openAIChatCompletionsUrl(); }
    static QUrl proxy() { return services::AIRoute::proxyEndpoint(); }

    // The random part gives every fixture object its own account, so tests running side by side do
    // not overwrite each other's key.
    QString m_keyAccount = QStringLiteral("test_openai_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    std::shared_ptr<RecordingConsumers::Log> m_log = std::make_shared<RecordingConsumers::Log>();
    std::unique_ptr<AIWiring> m_wiring;
};

// The own key wins over the sign-in; a key item that holds nothing counts as no key.
TEST_F(AIWiringTest, RoutesFollowTheKeyThenTheSignIn)
{
    // A key of nullopt stores no item, while an empty one stores an item without bytes. An
    // endpoint of nullopt means that no route, and so no chat engine, is expected.
    struct Case {
        const char *name;
        std::optional<QByteArray> key;
        bool signedIn;
        std::optional<QUrl> endpoint;
        QString logLine;
    };
    const Case cases[] = {
        {"key and signed in", QByteArray("sk-own"), true, openAI(),
         QStringLiteral("[Quorlin] Chat engine → OpenAI 직통(BYOK)")},
        {"key only", QByteArray("sk-own"), false, openAI(),
         QStringLiteral("[Quorlin] Chat engine → OpenAI 직통(BYOK)")},
        {"empty key, signed in", QByteArray(""), true, proxy(),
         QStringLiteral("[Quorlin] Chat engine → Quorlin 프록시")},
        {"neither", std::nullopt, false, std::nullopt,
         QStringLiteral("[Quorlin] Chat engine unavailable — 키도 로그인도 없음")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts afresh, with the wiring dropped before the state it was built from. The
        // log is cleared in place rather than replaced, so m_log stays the object handed to the
        // next factory.
        m_wiring.reset();
        m_state.reset();
        *m_log = {};
        m_keychain.items->clear();
        // Stored before giveEngines makes the first state() call of this case, so the new state
        // starts out with the session already there.
        if (c.signedIn)
            m_keychain.storeSession();
        // Removes the key of the previous case; otherwise the "neither" case would depend on what
        // ran before it.
        ASSERT_TRUE(platform::deleteCredential(m_keyAccount));
        if (c.key) {
            ASSERT_TRUE(platform::saveCredentialBytesForTesting(*c.key, m_keyAccount));
        }
        giveEngines();
        // An engine is already in place, so the null expected in the "neither" case shows that
        // reconfigureAI cleared it, not merely that none was ever set.
        state().setChatEngine(std::make_shared<test::ScriptedChatEngine>(test::ScriptedChatEngine::Script()));

        quorlin::test::LogCapture log;
        wiring().reconfigureAI();

        // The expected list has one entry even without a route: the consumer must be configured
        // exactly once, with nullopt, and not passed over.
        EXPECT_EQ(m_log->noteGenerator, QList<std::optional<QUrl>>{c.endpoint});
        EXPECT_EQ(m_log->wikiSynthesizer, QList<std::optional<QUrl>>{c.endpoint});
        // Without a route the factory must not be asked for a chat engine at all, hence an empty
        // list here instead of a nullopt entry.
        EXPECT_EQ(m_log->chatEngine, c.endpoint ? QList<QUrl>{*c.endpoint} : QList<QUrl>{});
        EXPECT_EQ(state().chatEngine() != nullptr, c.endpoint.has_value());
        EXPECT_EQ(log.count(c.logLine), 1) << log.lines().join('\n').toStdString();
    }
}

TEST_F(AIWiringTest, EveryCallBuildsNewConsumersAndAnnouncesTheEngine)
{
    ASSERT_TRUE(platform::saveCredential(QStringLiteral("sk-own"), m_keyAccount));
    giveEngines();
    QSignalSpy engines(&state(), &AppState::chatEngineChanged);
    wiring().reconfigureAI();
    // Holding the first engine keeps it alive, so the second cannot be allocated at the same
    // address and the pointer comparison below is reliable.
    const auto first = state().chatEngine();
    wiring().reconfigureAI();
    EXPECT_NE(state().chatEngine(), first);
    EXPECT_EQ(engines.count(), 2);
    EXPECT_EQ(m_log->noteGenerator.size(), 2);
}

TEST_F(AIWiringTest, BeforeTheEnginesExistNothingHappensAndNothingIsLogged)
{
    // With a key stored there is a route to use, so the missing engines are the only reason left
    // for nothing to happen.
    ASSERT_TRUE(platform::saveCredential(QStringLiteral("sk-own"), m_keyAccount));
    quorlin::test::LogCapture log;
    wiring().reconfigureAI();
    EXPECT_TRUE(m_log->noteGenerator.isEmpty());
    EXPECT_TRUE(m_log->wikiSynthesizer.isEmpty());
    EXPECT_TRUE(m_log->chatEngine.isEmpty());
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
    // The call must not count as the first configuration either, or the real one after the engines
    // arrive would be compared with a state that never existed.
    EXPECT_FALSE(wiring().hadWikiSynthesizerKnown());
}

// The wiki pages left unwritten while no route existed are written once a route appears; the
// first configuration never counts, and an unchanged route does not repeat it.
TEST_F(AIWiringTest, ARouteAfterARouteLessLaunchResynthesizesOnce)
{
    giveEngines();
    wiring().reconfigureAI(); // the bootstrap's, without a route
    ASSERT_TRUE(platform::saveCredential(QStringLiteral("sk-own"), m_keyAccount));
    wiring().reconfigureAI(); // the key was stored
    wiring().reconfigureAI(); // the same event again
    ASSERT_TRUE(platform::deleteCredential(m_keyAccount));
    wiring().reconfigureAI(); // the key was removed: the synthesizer goes
    // Call by call: the first has nothing to compare with, the second goes from no route to one
    // and catches up, the third finds the route unchanged, and the fourth loses it.
    EXPECT_EQ(m_log->catchUps, (QList<bool>{false, true, false, false}));
    EXPECT_EQ(m_log->wikiSynthesizer,
              (QList<std::optional<QUrl>>{std::nullopt, openAI(), openAI(), std::nullopt}));
}

TEST_F(AIWiringTest, TheFirstConfigurationWithARouteNeverCatchesUp)
{
    // A session without an own key is enough for a route, so this launch has one from its very
    // first configuration.
    m_keychain.storeSession();
    giveEngines();
    wiring().reconfigureAI();
    EXPECT_EQ(m_log->catchUps, QList<bool>{false});
    // The synthesizer is remembered even though no catch-up ran, which is what later calls compare
    // against.
    EXPECT_TRUE(wiring().hadWikiSynthesizer());
}

// Signing out without an own key leaves no route: the queue, the re-synthesizer and the chat
// screens all lose their consumer.
TEST_F(AIWiringTest, SignedOutWithoutAKeyClearsEverything)
{
    m_keychain.storeSession();
    giveEngines();
    wiring().reconfigureAI();
    // Makes sure there is an engine to lose; without this the null check after signing out could
    // pass for the wrong reason.
    ASSERT_NE(state().chatEngine(), nullptr);
    state().auth().signOut();
    wiring().reconfigureAI();
    EXPECT_EQ(state().chatEngine(), nullptr);
    // The last entry being nullopt shows that the consumers were configured again without a route,
    // instead of keeping the one from the session.
    EXPECT_EQ(m_log->noteGenerator.last(), std::nullopt);
    EXPECT_EQ(m_log->wikiSynthesizer.last(), std::nullopt);
    EXPECT_EQ(wiring().currentAIRoute().has_value(), false);
}

} // namespace
} // namespace quorlin::app
