#pragma once

#include "app/notefolderstore.h"
#include "memofixtures.h"
#include "platform/serialstore.h"
#include "platform/workpool.h"
#include "storage/databasequeue.h"
#include "storage/guithreadstorage.h"
#include "storage/notefolders.h"
#include "storage/sourcerepository.h"
#include "storage/sqlconnection.h"
#include "storage/wiki.h"
#include "storage/wikilinks.h"
#include "storage/wikirepository.h"
#include "support/eventpolls.h"
#include "support/manualdelayedcalls.h"
#include "support/storagecheckarming.h"
#include "support/testdatabase.h"
#include "ui/design/controlsfixture.h"
#include "ui/library/librarymodel.h"
#include "ui/library/libraryselection.h"
#include "ui/library/memorylistview.h"

#include <QApplication>

#include <memory>

namespace quorlin::test {

// The memo list over a real migrated database and notes folder in a temp data root, with the
// program's look; what the list hands over is recorded. Once the list is shown, the GUI thread's
// storage check is armed as the program arms it; the fixture's own reads and writes go beside.
class ListFixture : public ui::design::test::ControlsFixture {
protected:
    void SetUp() override
    {
        ControlsFixture::SetUp();
        armStorageCheckWithFirstWindow();
        queue = openMigratedTestDatabase(tempPath());
        ASSERT_NE(queue, nullptr);
        sources = std::make_unique<storage::SourceRepository>(*queue, locations());
        wikis = std::make_unique<storage::WikiRepository>(*queue, locations());
        folders = std::make_unique<app::NoteFolderStore>(*sources);
    }
    void TearDown() override
    {
        list.reset();
        selection.reset();
        model.reset();
        // A model gone leaves its reads and writes running alone; they end before the database.
        // The fixture's end is the program's quit, whose waits may use the GUI thread.
        const storage::GuiThreadStorage::Allowance quitting(storage::GuiThreadStorage::Exception::quitSaves);
        platform::SerialStore::waitForDetached();
        platform::workPool().waitForDone();
        folders.reset();
        ControlsFixture::TearDown();
    }

    void store(const storage::Source &source) const
    {
        ASSERT_TRUE(besideTheWindows([&] {
                        return queue->write([&](storage::SqlConnection &db) { source.save(db); }).ok();
                    }));
    }
    // A stored memo with a title.
    storage::Source storeMemo(const QString &id, int minutesAgo,
                              std::optional<QString> folder = std::nullopt)
    {
        storage::Source source = memo(id, minutesAgo, std::move(folder));
        source.title = QStringLiteral("메모 ") + id;
        source.processingStatus = storage::ProcessingStatus::completed;
        store(source);
        return source;
    }
    void makeFolder(const QString &name, std::optional<QString> parent = std::nullopt)
    {
        ASSERT_TRUE(storage::NoteFolders::create(locations(), name, parent).ok());
        folders->reload(false);
    }
    void storeWikiWith(const QString &wikiID, const QString &title, const QStringList &members)
    {
        storage::Wiki page;
        page.id = wikiID;
        page.title = title;
        page.topicSlug = wikiID.toLower();
        page.createdAt = page.updatedAt = memo("x").capturedAt;
        ASSERT_TRUE(besideTheWindows([&] {
            return queue->write([&](storage::SqlConnection &db) {
                             page.save(db);
                             for (const QString &member : members)
                                 storage::NoteWikiLink::save(db, member, page.id, std::nullopt);
                         }).ok();
        }));
    }

    // Builds the model for item, loads it and makes the list, 800 × 600.
    void open(const workspace::LibraryItem &item = workspace::LibraryItem::all())
    {
        ui::library::LibraryModel::Setup setup;
        setup.item = item;
        setup.sources = sources.get();
        setup.wikis = wikis.get();
        setup.calls = &calls;
        setup.now = [] { return memo("now").capturedAt; };
        setup.timeZone = QTimeZone("Asia/Seoul");
        setup.semanticSearch = semantic;
        model = std::make_unique<ui::library::LibraryModel>(std::move(setup));
        model->load();
        settle();
        selection = std::make_unique<ui::library::LibrarySelection>();
        list = std::make_unique<ui::library::MemoryListView>(*model, *selection, *folders,
                                                             *sources, services());
        list->resize(800, 600);
        list->show();
        QApplication::processEvents();
        // The previews of the rows shown are read after them.
        settle();
        QApplication::processEvents();
    }

    // Lets the model's reads off the GUI thread arrive.
    void settle()
    {
        EXPECT_TRUE(processEventsUntil([this] { return !model || !model->isLoading(); }));
    }

    ui::library::MemoryListView::Services services()
    {
        ui::library::MemoryListView::Services s;
        s.openSource = [this](const storage::Source &m) { opened.append(m.id); };
        s.openInNewTab = [this](const storage::Source &m) { openedInTab.append(m.id); };
        s.rename = [this](const storage::Source &m) { renamed.append(m.id); };
        s.remove = [this](const storage::Source &m) { removed.append(m.id); };
        s.deleteFolder = [this](const QString &path) { folderDeletes.append(path); };
        s.chat = [this](const QString &text) { chats.append(text); };
        s.openWiki = [this](const QString &id) { wikisOpened.append(id); };
        s.newMemo = [this](const std::optional<QString> &folder) {
            newMemos.append(folder.value_or(QStringLiteral("<none>")));
        };
        s.successToast = [this](const QString &text) { successToasts.append(text); };
        s.failureToast = [this](const QString &text) { failureToasts.append(text); };
        s.createFolder = [this](const std::optional<QString> &root) { return createFolder(root); };
        s.promote = [this](const QList<storage::Source> &memos, std::function<void(bool)> done) {
            promoted = idsOf(memos);
            promoteDone = std::move(done);
        };
        s.now = [] { return memo("now").capturedAt; };
        return s;
    }

    // Stands in for the window's folder maker; failNextFolder makes it fail as a full disk would.
    std::optional<QString> createFolder(const std::optional<QString> &root)
    {
        if (failNextFolder) {
            folders->setLastError(QStringLiteral("폴더를 만들지 못했어요."));
            return std::nullopt;
        }
        auto created = storage::NoteFolders::create(locations(), QStringLiteral("새 폴더"), root);
        if (!created.ok())
            return std::nullopt;
        folders->reload(true);
        return created.value();
    }

    std::unique_ptr<storage::DatabaseQueue> queue;
    std::unique_ptr<storage::SourceRepository> sources;
    std::unique_ptr<storage::WikiRepository> wikis;
    std::unique_ptr<app::NoteFolderStore> folders;
    ManualDelayedCalls calls;
    std::unique_ptr<ui::library::LibraryModel> model;
    std::unique_ptr<ui::library::LibrarySelection> selection;
    std::unique_ptr<ui::library::MemoryListView> list;

    QStringList opened, openedInTab, renamed, removed, folderDeletes, chats, wikisOpened, newMemos;
    QStringList successToasts, failureToasts, promoted;
    std::function<void(bool)> promoteDone;
    bool failNextFolder = false;
    // The search by meaning the model gets; unset: none.
    ui::library::LibraryModel::SemanticSearch semantic;
};

} // namespace quorlin::test
