#pragma once

#include "app/appstate.h"
#include "platform/appcommands.h"
#include "search/embeddingservice.h"
#include "services/authcontroller.h"
#include "services/authsession.h"
#include "storage/appdatabase.h"
#include "storage/databasequeue.h"
#include "storage/guithreadstorage.h"
#include "storage/source.h"
#include "storage/sqlconnection.h"
#include "support/datarootfixture.h"
#include "support/eventpolls.h"
#include "support/storagecheckarming.h"

#include <QDateTime>
#include <QMap>
#include <QUrl>

#include <memory>
#include <optional>

namespace quorlin::app::test {

// A keychain kept in memory, so that a test's sign-in state never meets another test's.
struct MemoryKeychain {
    std::shared_ptr<QMap<QString, QString>> items = std::make_shared<QMap<QString, QString>>();

    services::AuthKeychain keychain() const
    {
        services::AuthKeychain made;
        made.read = [items = items](const QString &account) -> std::optional<QString> {
            const auto found = items->constFind(account);
            return found == items->constEnd() ? std::nullopt : std::optional<QString>(*found);
        };
        made.save = [items = items](const QString &value, const QString &account) {
            items->insert(account, value);
            return true;
        };
        made.remove = [items = items](const QString &account) {
            items->remove(account);
            return true;
        };
        return made;
    }

    // A session that stays valid for an hour, so the controller starts signed in.
    void storeSession() const
    {
        services::AuthSession session;
        session.accessToken = QStringLiteral("access-token");
        session.refreshToken = QStringLiteral("refresh-token");
        session.expiresAt = QDateTime::currentDateTimeUtc().addSecs(3600);
        session.userId = QStringLiteral("user-1");
        session.email = QStringLiteral("me@example.com");
        EXPECT_TRUE(session.save(keychain()));
    }
};

// An application state over a fresh database in the test's data root, with a sign-in
// controller over a keychain of the test's own (signed in when signedIn() says so before the
// first use of state()).
class AppStateFixture : public quorlin::test::DataRootFixture {
protected:
    void TearDown() override
    {
        // The test's quit: the state goes as after the program's event loop, on this thread.
        storage::GuiThreadStorage::disarm();
        // A request the test left waiting is not carried into the next one.
        platform::AppCommands::instance().take();
        m_state.reset();
        DataRootFixture::TearDown();
    }

    AppState &state()
    {
        if (!m_state)
            m_state = makeState();
        return *m_state;
    }

    // Until the state's storage has run what was asked of it and handed the results back.
    void settleStorage()
    {
        ASSERT_TRUE(quorlin::test::processEventsUntil([this] { return !state().storage().isWorking(); }));
    }

    // embeddings replaces the program's embedding service over the test's model folder.
    std::unique_ptr<AppState> makeState(std::unique_ptr<search::EmbeddingService> embeddings = {})
    {
        if (!embeddings)
            embeddings = std::make_unique<search::EmbeddingService>(modelsPath());
        auto database = storage::AppDatabase::openDefault(locations());
        EXPECT_TRUE(database.ok());
        services::BackendConfig config;
        config.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:9"));
        auto auth = std::make_unique<services::AuthController>(
            config, [](const QUrl &, const std::function<void(bool)> &done) { done(true); }, m_keychain.keychain());
        return std::make_unique<AppState>(std::move(database).value(), locations(),
                                          std::move(embeddings), std::move(auth));
    }

    // A memo titled title stored in the state's database, for a chat reference to name.
    void saveMemo(const QString &id, const QString &title)
    {
        storage::Source memo;
        memo.id = id;
        memo.type = storage::SourceType::note;
        memo.title = title;
        memo.capturedAt = memo.createdAt = QDateTime::currentDateTimeUtc();
        storage::DatabaseQueue &queue = state().database().dbQueue();
        ASSERT_TRUE(quorlin::test::besideTheWindows([&] {
                        return queue.write([&](storage::SqlConnection &db) { memo.save(db); });
                    }).ok());
    }

    MemoryKeychain m_keychain;
    std::unique_ptr<AppState> m_state;
};

} // namespace quorlin::app::test
