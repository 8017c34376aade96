#pragma once

#include "app/appstate.h"
#include "platform/credentialstore.h"
#include "services/airoute.h"

#include <QString>

#include <memory>
#include <optional>

namespace quorlin::app {

// Makes the three AI consumers over a route and hands them to their engines. The program's one
// (NyraAIConsumers) builds the note generator, the wiki synthesizer and the chat engine; tests
// give one that records what it was asked.
//
// Threads: called on the GUI thread; the hand-overs return at once and take effect on the
// engines' own threads.
class AIConsumerFactory {
public:
    virtual ~AIConsumerFactory() = default;

    // Gives queue a new note generator over route (none: sources wait for a route), then wakes
    // the queue so that waiting sources are processed.
    virtual void configureNoteGenerator(const std::shared_ptr<processing::ProcessingQueue> &queue,
                                        const std::optional<services::AIRoute> &route) = 0;

    // Gives resynthesizer a new wiki synthesizer over route, or none; with catchUp it then
    // re-synthesizes the pages left unwritten while there was none.
    virtual void
    configureWikiSynthesizer(const std::shared_ptr<wiki::WikiResynthesizer> &resynthesizer,
                             const std::optional<services::AIRoute> &route, bool catchUp) = 0;

    // A new chat engine over route that searches with searchEngine. Never null.
    virtual std::shared_ptr<chat::ChatEngineProtocol>
    makeChatEngine(const services::AIRoute &route,
                   const std::shared_ptr<search::VectorSearchEngine> &searchEngine) = 0;
};

// Decides where AI requests go and rebuilds the three consumers (note generator, wiki
// synthesizer, chat engine) over that route whenever it may have changed: at the end of the
// start-up bootstrap, on "aiSettingsChanged" and on "quorlin.authStateChanged". The route is
// never stored; every call reads the keychain and the sign-in state afresh, and every call
// builds new consumers.
//
// Threads: GUI thread only (asserted). Reading the keychain blocks briefly on the Secret Service.
class AIWiring {
public:
    // keyAccount is the keychain item of the user's own key; tests name one of their own.
    AIWiring(AppState &state, std::unique_ptr<AIConsumerFactory> consumers,
             QString keyAccount = platform::credentials::openAIKeyAccount);
    ~AIWiring();
    AIWiring(const AIWiring &) = delete;
    AIWiring &operator=(const AIWiring &) = delete;

    // The own key when one is stored (it wins even while signed in), else the hosted proxy when
    // signed in, else none. The keychain is read once.
    std::optional<services::AIRoute> currentAIRoute() const;

    // In order: the queue's note generator (then the queue is woken), the wiki synthesizer, the
    // chat engine, each only once its engine exists; the chat engine is cleared without a route.
    // Logs the chat engine's route: "Chat engine → Quorlin 프록시", "Chat engine → OpenAI
    // 직통(BYOK)" or "Chat engine unavailable — 키도 로그인도 없음". Before the bootstrap made the
    // engines it does nothing and logs nothing.
    void reconfigureAI();

    // Whether the last wiki configuration produced a synthesizer, and whether one has run.
    bool hadWikiSynthesizer() const { return m_hadWikiSynthesizer; }
    bool hadWikiSynthesizerKnown() const { return m_hadWikiSynthesizerKnown; }

private:
    // The pages left unwritten while there was no route are re-synthesized once a synthesizer
    // appears after a configuration without one; the first configuration never counts.
    void configureWikiSynthesizer(const std::optional<services::AIRoute> &route);

    AppState &m_state;
    std::unique_ptr<AIConsumerFactory> m_consumers;
    QString m_keyAccount;
    bool m_hadWikiSynthesizer = false;
    bool m_hadWikiSynthesizerKnown = false;
};

} // namespace quorlin::app
