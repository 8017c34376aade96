#pragma once

#include "app/appstatefixture.h"
#include "app/notefolderstore.h"
#include "platform/appcommands.h"
#include "platform/eventbus.h"
#include "storage/conversationrepository.h"
#include "storage/databasequeue.h"
#include "storage/sourcerepository.h"
#include "support/eventpolls.h"
#include "support/manualdelayedcalls.h"
#include "support/modelranges.h"
#include "support/storagecheckarming.h"
#include "support/undecodablevalues.h"
#include "ui/design/controlsfixture.h"
#include "ui/sidebar/sidebarconversationlist.h"
#include "ui/sidebar/sidebarconversationmodel.h"
#include "ui/sidebar/sidebarmemotree.h"
#include "ui/sidebar/sidebarservices.h"
#include "ui/sidebar/sidebarwikimodel.h"
#include "ui/sidebar/sidebarwikitree.h"
#include "ui/window/routing/areaservices.h"

#include <QCoreApplication>
#include <QDir>
#include <QMimeData>
#include <QSignalSpy>
#include <QUrl>
#include <QUuid>

#include <atomic>
#include <memory>
#include <optional>

namespace quorlin::ui::sidebar::test {

// A stored memo titled title in folder, captured minutesAgo before now.
inline storage::Source addMemo(app::AppState &state, const QString &title,
                               const std::optional<QString> &folder = std::nullopt,
                               storage::ProcessingStatus status = storage::ProcessingStatus::completed,
                               int minutesAgo = 0)
{
    storage::Source source;
    source.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    source.type = storage::SourceType::note;
    source.title = title;
    source.folder = folder;
    source.processingStatus = status;
    source.capturedAt = QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo);
    source.createdAt = source.capturedAt;
    // Beside the windows: the window tests arm the GUI thread's storage check.
    EXPECT_TRUE(quorlin::test::besideTheWindows([&] {
        return state.sourceRepository().dbQueue().write([&](storage::SqlConnection &db) { source.save(db); });
    }).ok());
    return source;
}

inline storage::Conversation addConversation(app::AppState &state, const QString &id,
                                             const QString &title, const QDateTime &updatedAt)
{
    storage::Conversation conversation;
    conversation.id = id;
    conversation.title = title;
    conversation.createdAt = conversation.updatedAt = updatedAt;
    EXPECT_TRUE(quorlin::test::besideTheWindows([&] { return state.conversationRepository().save(conversation); }).ok());
    return conversation;
}

// Waits until the memo tree's reads (off the GUI thread) are in and shown.
inline void settleTree(const SidebarMemoTree &tree)
{
    quorlin::test::settleModel(tree.model());
}

// Waits until the conversation list's reads (off the GUI thread) are in and shown.
inline void settleConversations(const SidebarConversationList &list)
{
    quorlin::test::settleModel(list.model());
}

// Waits until the wiki tree's reads (off the GUI thread) are in and shown.
inline void settleWikis(const SidebarWikiTree &tree)
{
    quorlin::test::settleModel(tree.model());
}

// Drag data carrying text as plain text; the caller owns it.
inline QMimeData *textData(const QString &text)
{
    auto *data = new QMimeData;
    data->setText(text);
    return data;
}

// Makes the folders on disk and lets the store list them.
inline void makeFolders(app::AppState &state, const QStringList &paths)
{
    for (const QString &path : paths)
        EXPECT_TRUE(QDir(state.locations().notesDirectory()).mkpath(path));
    state.noteFolders().reload(false);
}

// A real application state over a fresh database and notes folder, the program's look, a stepped
// clock, and the sidebar's services over them with the memo tree's reads (all but the reads of
// changed memos) counted.
// Records what the event bus carried and the folders asked to be shown.
class SidebarFixture : public app::test::AppStateFixture {
protected:
    void SetUp() override
    {
        AppStateFixture::SetUp();
        ASSERT_TRUE(locations().ensureFolders().ok());
        // The folder list is read once at start; the memo tree waits for it.
        state().noteFolders().reload(false);
        design::AccentColorStore::shared().reload();
        design::Appearance::shared().setPlatformProbe([] { return design::ColorScheme::light; });
        design::Appearance::shared().apply(design::AppearanceMode::light);
        m_look.emplace();
        QObject::connect(&platform::EventBus::instance(), &platform::EventBus::posted, &m_context,
                         [this](const QString &name, const QVariantMap &userInfo) {
                             m_events.append(name);
                             m_userInfos.append(userInfo);
                         });
        // The typed commands in the same lists, under their request's name; and the window's
        // handlers the sidebar is given (services()), under theirs.
        using platform::AppCommands;
        const auto command = [this](const QString &name) {
            return [this, name](const auto &...message) {
                m_events.append(name);
                m_userInfos.append(QVariantMap{{QStringLiteral("message"), QVariant(message...)}});
            };
        };
        AppCommands &commands = AppCommands::instance();
        QObject::connect(&commands, &AppCommands::failureToastRequested, &m_context, command(failureToast));
        QObject::connect(&commands, &AppCommands::successToastRequested, &m_context, command(successToast));
    }

    static inline const QString failureToast = QStringLiteral("showFailureToast");
    static inline const QString successToast = QStringLiteral("showSuccessToast");
    static inline const QString openInNewTab = QStringLiteral("openInNewTab");
    void TearDown() override
    {
        m_services.reset();
        m_look.reset();
        design::Appearance::shared().setPlatformProbe({});
        AppStateFixture::TearDown();
    }

    SidebarServices &services()
    {
        if (!m_services) {
            m_services = std::make_unique<SidebarServices>(window::sidebarServices(
                state(), &m_calls, [this](const QUrl &url, const std::function<void(bool)> &done) {
                    m_opened.append(url);
                    done(true);
                }));
            const auto memos = m_services->readMemos;
            m_services->readMemos = [this, memos](const auto &work) {
                ++m_reads;
                return memos(work);
            };
            m_services->openInNewTab = [this](const workspace::AppRoute &) {
                m_events.append(openInNewTab);
                m_userInfos.append(QVariantMap());
            };
            m_services->newMemo = [this](const QString &folder) {
                m_events.append(QStringLiteral("requestNewMemo"));
                m_userInfos.append(QVariantMap{{QStringLiteral("folder"), folder}});
            };
        }
        return *m_services;
    }
    app::NoteFolderStore &folders() { return state().noteFolders(); }
    // Waits until the folder renames and deletions the store runs on its workers are back.
    void settleFolderWork()
    {
        ASSERT_TRUE(quorlin::test::processEventsUntil([this] { return folders().busyFolders().isEmpty(); }));
    }


    // Stores bad in each memo named, a value its row cannot be read with.
    void spoil(const quorlin::test::UndecodableValue &bad, const QStringList &ids)
    {
        ASSERT_TRUE(quorlin::test::besideTheWindows([&] {
            return state().sourceRepository().dbQueue().write(
                [&](storage::SqlConnection &db) { quorlin::test::storeUndecodable(db, bad, ids); });
        }).ok());
    }

    std::optional<QString> folderOf(const QString &id)
    {
        auto read = quorlin::test::besideTheWindows([&] {
            return state().sourceRepository().dbQueue().read(
                [&](storage::SqlConnection &db) { return storage::SourceRepository::source(db, id); });
        });
        return read.ok() && read.value() ? read.value()->folder : std::nullopt;
    }
    // Delivers what was posted and returns the names, emptying the record.
    QStringList takeEvents()
    {
        QCoreApplication::processEvents();
        // The typed adapter of the bus hands the notices on one turn later.
        QCoreApplication::processEvents();
        m_userInfos.clear();
        return std::exchange(m_events, {});
    }

    quorlin::test::ManualDelayedCalls m_calls;
    std::unique_ptr<SidebarServices> m_services;
    std::optional<design::test::ProgramLook> m_look;
    QObject m_context;
    QStringList m_events;
    QList<QVariantMap> m_userInfos;
    QList<QUrl> m_opened;
    std::atomic<int> m_reads = 0; // the reads run on a worker thread
};

} // namespace quorlin::ui::sidebar::test
