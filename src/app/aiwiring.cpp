/*
 * Works out where AI requests go from the stored key and the sign-in state, and hands that route
 * to the engines AppState holds at that moment. One route is resolved per reconfiguration and
 * passed down to the queue, the wiki resynthesizer and the chat engine in turn. Between calls only
 * two flags survive, and they decide whether the wiki side has pages to catch up on.
 */
#include "app/aiwiring.h"

#include "app/appstate.h"
#include "platform/log.h"
#include "platform/threading.h"
#include "services/aimode.h"
#include "services/authcontroller.h"

namespace quorlin::app {

AIWiring::AIWiring(AppState &state, std::unique_ptr<AIConsumerFactory> consumers, QString keyAccount)
    : m_state(state), m_consumers(std::move(consumers)), m_keyAccount(std::move(keyAccount))
{
}

AIWiring::~AIWiring() = default;

std::optional<services::AIRoute> AIWiring::currentAIRoute() const
{
    Q_ASSERT(isGuiThread());
    // One keychain read decides the mode and gives the key.
    const std::optional<QString> key = platform::readCredential(m_keyAccount);
    // The ownKey case dereferences key unchecked, so it relies on aiModeFor answering ownKey only
    // when a key was read.
    switch (services::aiModeFor(key, m_state.auth().state().isSignedIn())) {
    case services::AIMode::ownKey:
        return services::AIRoute::ownKey(*key);
    case services::AIMode::account:
        return services::AIRoute::proxy(m_state.auth().tokenProvider());
    case services::AIMode::none:
        break;
    }
    return std::nullopt;
}

void AIWiring::reconfigureAI()
{
    Q_ASSERT(isGuiThread());
    // Read once for all three consumers: each read asks the keychain, and a key removed between
    // two reads would leave the consumers on different routes.
    const std::optional<services::AIRoute> route = currentAIRoute();
    // An empty route is handed over too, so losing the key or the sign-in also reaches the queue.
    if (const auto &queue = m_state.processingQueue())
        m_consumers->configureNoteGenerator(queue, route);
    configureWikiSynthesizer(route);
    const std::shared_ptr<search::VectorSearchEngine> searchEngine = m_state.searchEngine();
    if (!searchEngine)
        return;
    if (!route) {
        m_state.setChatEngine(nullptr);
        logInfo(QStringLiteral("Chat engine unavailable — 키도 로그인도 없음"));
        return;
    }
    m_state.setChatEngine(m_consumers->makeChatEngine(*route, searchEngine));
    logInfo(QStringLiteral("Chat engine → ")
            + (route->isProxied() ? QStringLiteral("Quorlin 프록시")
                                  : QStringLiteral("OpenAI 직통(BYOK)")));
}

void AIWiring::configureWikiSynthesizer(const std::optional<services::AIRoute> &route)
{
    const std::shared_ptr<wiki::WikiResynthesizer> resynthesizer = m_state.wikiResynthesizer();
    // Returning before the flags are touched keeps a call made without a resynthesizer from
    // counting as the first configuration.
    if (!resynthesizer)
        return;
    const bool hasSynthesizer = route.has_value();
    // Must be computed before the flags are overwritten below. Calls with no route, a route and a
    // route again give false, true, false; a first call that already has a route gives false.
    const bool becameAvailable = hasSynthesizer && !m_hadWikiSynthesizer && m_hadWikiSynthesizerKnown;
    m_hadWikiSynthesizer = hasSynthesizer;
    m_hadWikiSynthesizerKnown = true;
    m_consumers->configureWikiSynthesizer(resynthesizer, route, becameAvailable);
}

} // namespace quorlin::app
