// The sidebar's wiki tree over real wiki rows and page files: what it shows (folders in natural
// order, loose pages, the filter, the empty texts), the stored expanded set, folder opening and
// spring-loading, moves by menu, prompt and drop (with the store's refusals told), deletion with
// undo, and memos dropped on a page.
#include "app/appstate.h"
#include "app/undoabledeletion.h"
#include "platform/eventnames.h"
#include "platform/settings.h"
#include "storage/wikifolders.h"
#include "storage/wikirepository.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/painted/quorlinhairline.h"
#include "ui/design/labels/spacedtext.h"
#include "ui/sidebar/sidebarchevron.h"
#include "ui/sidebar/sidebarwikifolderheader.h"
#include "ui/sidebar/sidebarwikirow.h"
#include "ui/sidebar/sidebarwikitree.h"

#include "support/heldqueue.h"

#include "sidebarfixture.h"

#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace quorlin::ui::sidebar::test {
namespace {

const QString expandedKey = QStringLiteral("sidebarWikiFoldersExpanded");

class WikiTreeTest : public SidebarFixture {
protected:
    // A stored page with its Markdown file, updated minutesAgo before now, in folder.
    storage::Wiki addWiki(const QString &title, const std::optional<QString> &folder = std::nullopt,
                          int minutesAgo = 0)
    {
        storage::Wiki page;
        page.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        page.title = title;
        page.topicSlug = page.id.toLower();
        page.createdAt = page.updatedAt = QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo);
        const storage::WikiRepository &wikis = state().wikiRepository();
        EXPECT_TRUE(wikis.dbQueue().write([&](storage::SqlConnection &db) { page.save(db); }).ok());
        EXPECT_TRUE(wikis.writeMarkdown(QStringLiteral("# ") + title + QStringLiteral("\n"), page,
                                       storage::WikiRevisionReason::resynthesis)
                        .ok());
        if (folder) {
            EXPECT_TRUE(storage::WikiFolders(wikis).setFolder(folder, page).ok());
        }
        return page;
    }
    std::optional<storage::Wiki> stored(const QString &id)
    {
        auto read = state().wikiRepository().dbQueue().read(
            [&](storage::SqlConnection &db) { return storage::WikiRepository::wiki(db, id); });
        return read.ok() ? read.value() : std::nullopt;
    }
    std::unique_ptr<SidebarWikiTree> makeTree()
    {
        auto tree = std::make_unique<SidebarWikiTree>(services());
        tree->resize(240, 600);
        tree->onOpenWiki = [this](const storage::Wiki &page) { m_openedWikis.append(page.id); };
        tree->onOpenFolder = [this] { ++m_folderOpens; };
        reload(*tree);
        return tree;
    }
    // Waits until the moves asked for (off the GUI thread) are back and told.
    static void settleMoves(const SidebarWikiTree &tree)
    {
        EXPECT_TRUE(quorlin::test::processEventsUntil([&tree] { return !tree.model().isMoving(); }));
    }
    // Reads the pages again and waits until the read (off the GUI thread) is shown.
    static void reload(SidebarWikiTree &tree)
    {
        tree.reload();
        settleWikis(tree);
    }
    // What the tree shows, one text per item: "H:name:count", "R:indent:title", "—" for the
    // hairline, and the texts themselves.
    static QStringList shown(const SidebarWikiTree &tree)
    {
        QStringList items;
        for (QWidget *item : tree.shownItems()) {
            if (auto *header = qobject_cast<SidebarWikiFolderHeader *>(item))
                items.append(QStringLiteral("H:%1:%2").arg(header->name()).arg(header->count()));
            else if (auto *row = qobject_cast<SidebarWikiRow *>(item))
                items.append(QStringLiteral("R:%1:%2").arg(row->leadingInset()).arg(row->wiki().title));
            else if (qobject_cast<design::QuorlinHairline *>(item))
                items.append(QStringLiteral("—"));
            else if (auto *label = qobject_cast<design::PaddedLabel *>(item))
                items.append(label->text());
            else if (auto *text = qobject_cast<design::SpacedText *>(item))
                items.append(text->text());
        }
        return items;
    }
    static bool dragOver(QWidget &target, const QString &text)
    {
        std::unique_ptr<QMimeData> data(textData(text));
        QDragEnterEvent enter(QPoint(20, 10), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &enter);
        return enter.isAccepted();
    }
    static bool drop(QWidget &target, const QString &text)
    {
        dragOver(target, text);
        std::unique_ptr<QMimeData> data(textData(text));
        QDropEvent dropped(QPointF(20, 10), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &dropped);
        return dropped.isAccepted();
    }
    static SidebarWikiFolderHeader *header(SidebarWikiTree &tree, const QString &name)
    {
        for (SidebarWikiFolderHeader *found : tree.folderHeaders())
            if (found->name() == name)
                return found;
        return nullptr;
    }
    static SidebarWikiRow *row(SidebarWikiTree &tree, const QString &id)
    {
        for (SidebarWikiRow *found : tree.pageRows())
            if (found->wiki().id == id)
                return found;
        return nullptr;
    }
    static QStringList actionTexts(const QMenu &menu)
    {
        QStringList texts;
        for (QAction *action : menu.actions())
            texts.append(action->isSeparator() ? QStringLiteral("|")
                                               : action->text() + (action->isEnabled() ? "" : " (off)"));
        return texts;
    }
    static QString wikiText(const QString &id) { return QStringLiteral("quorlin-wiki:") + id; }

    QStringList m_openedWikis;
    int m_folderOpens = 0;
};

TEST_F(WikiTreeTest, ShowsFoldersInNaturalOrderThenLoosePagesAndFilters)
{
    auto tree = makeTree();
    EXPECT_EQ(shown(*tree), QStringList{SidebarWikiTree::emptyText});
    tree->setFilterText(QStringLiteral("무엇"));
    EXPECT_EQ(shown(*tree), QStringList{SidebarWikiTree::emptyText});
    tree->setFilterText(QString());

    addWiki(QStringLiteral("회의록"), QStringLiteral("폴더 10"), 5);
    addWiki(QStringLiteral("설계 노트"), QStringLiteral("폴더 2"), 4);
    addWiki(QStringLiteral("Alpha"), QStringLiteral("alpha"), 3);
    const storage::Wiki inBig = addWiki(QStringLiteral("ALPHA 정리"), QStringLiteral("Beta"), 2);
    addWiki(QStringLiteral("여행"), std::nullopt, 1);
    addWiki(QStringLiteral("독서"), std::nullopt, 0);
    platform::Settings::setValue(expandedKey, QStringLiteral("Beta"));
    reload(*tree);
    // Pages are newest update first; folder names by their natural order (case ignored, digit
    // runs by value); a moved page got a new update time, so the list order is the store's.
    EXPECT_EQ(shown(*tree), (QStringList{QStringLiteral("H:alpha:1"), QStringLiteral("H:Beta:1"),
                                         QStringLiteral("R:42:ALPHA 정리"), QStringLiteral("H:폴더 2:1"),
                                         QStringLiteral("H:폴더 10:1"), QStringLiteral("—"),
                                         QStringLiteral("R:28:독서"), QStringLiteral("R:28:여행")}));
    EXPECT_TRUE(header(*tree, QStringLiteral("Beta"))->chevron()->isExpanded());

    // A filter lists matching titles of every page, folders collapsed or not, without headers.
    tree->setFilterText(QStringLiteral(" \talpha\t"));
    QStringList titles;
    for (SidebarWikiRow *found : tree->pageRows())
        titles.append(found->wiki().title);
    EXPECT_EQ(titles.size(), 2);
    EXPECT_TRUE(titles.contains(QStringLiteral("Alpha")) && titles.contains(inBig.title));
    EXPECT_TRUE(tree->folderHeaders().isEmpty());
    for (SidebarWikiRow *found : tree->pageRows())
        EXPECT_EQ(found->leadingInset(), 10);
    tree->setFilterText(QStringLiteral("없는 제목"));
    EXPECT_EQ(shown(*tree), QStringList{SidebarWikiTree::noMatchText});
    // Spaces and tabs alone are no filter.
    tree->setFilterText(QStringLiteral("  \t "));
    EXPECT_EQ(tree->folderHeaders().size(), 4);

    // No hairline without loose pages.
    addWiki(QStringLiteral("혼자"), QStringLiteral("단독"));
    auto onlyFolders = std::make_unique<SidebarWikiTree>(services());
    QList<storage::Wiki> filed;
    const std::optional<QList<storage::Wiki>> pages = services().readWikis();
    ASSERT_TRUE(pages);
    for (const storage::Wiki &page : *pages)
        if (page.folder)
            filed.append(page);
    onlyFolders->setWikis(filed);
    EXPECT_FALSE(shown(*onlyFolders).contains(QStringLiteral("—")));
}

TEST_F(WikiTreeTest, ExpandedFoldersAreStoredInCodePointOrderAndOpeningAFolderShowsTheList)
{
    addWiki(QStringLiteral("b 안"), QStringLiteral("b"));
    addWiki(QStringLiteral("A 안"), QStringLiteral("A"));
    QString pending;
    services().setPendingWikiFolder = [&pending](const QString &folder) { pending = folder; };
    auto tree = makeTree();
    EXPECT_EQ(platform::Settings::value(expandedKey, QString()).toString(), QString());

    header(*tree, QStringLiteral("b"))->chevron()->click();
    header(*tree, QStringLiteral("A"))->chevron()->click();
    EXPECT_EQ(platform::Settings::value(expandedKey).toString(), QStringLiteral("A\nb"));
    EXPECT_EQ(m_folderOpens, 0); // the chevron only toggles
    header(*tree, QStringLiteral("b"))->chevron()->click();
    EXPECT_EQ(platform::Settings::value(expandedKey).toString(), QStringLiteral("A"));

    // A click on a collapsed header expands it and opens the list on that folder; on an
    // expanded one it stays expanded.
    header(*tree, QStringLiteral("b"))->onClick();
    EXPECT_EQ(tree->expandedFolders(), (QSet<QString>{QStringLiteral("A"), QStringLiteral("b")}));
    EXPECT_EQ(pending, QStringLiteral("b"));
    EXPECT_EQ(m_folderOpens, 1);
    header(*tree, QStringLiteral("b"))->onClick();
    EXPECT_TRUE(tree->expandedFolders().contains(QStringLiteral("b")));
    EXPECT_EQ(m_folderOpens, 2);

    // A folder's name stays stored after its last page leaves it.
    const storage::Wiki page = tree->wikis().first();
    tree->moveWiki(page.id, std::nullopt);
    reload(*tree);
    EXPECT_TRUE(platform::Settings::value(expandedKey).toString().contains(*page.folder));
}

TEST_F(WikiTreeTest, DropsOnHeadersAndOnTheSpaceMoveOnlyWikiPages)
{
    const storage::Wiki loose = addWiki(QStringLiteral("떠돌이"));
    const storage::Wiki filed = addWiki(QStringLiteral("정리됨"), QStringLiteral("연구"));
    const storage::Source memo = addMemo(state(), QStringLiteral("메모"));
    auto tree = makeTree();
    SidebarWikiFolderHeader *research = header(*tree, QStringLiteral("연구"));
    ASSERT_TRUE(research);

    // Memos, folders, conversations and foreign text are not taken by a header.
    for (const QString &text : {QStringLiteral("quorlin-memos:") + memo.id, QStringLiteral("quorlin-folder:a"),
                                QStringLiteral("quorlin-chat:C1"), QStringLiteral("그냥 글")}) {
        EXPECT_FALSE(dragOver(*research, text)) << text.toStdString();
        EXPECT_FALSE(research->isDropTarget());
    }
    takeEvents();
    EXPECT_TRUE(drop(*research, wikiText(loose.id)));
    settleMoves(*tree);
    EXPECT_EQ(stored(loose.id)->folder, QStringLiteral("연구"));
    // The page's file moved along.
    ASSERT_TRUE(stored(loose.id)->markdownPath);
    EXPECT_TRUE(stored(loose.id)->markdownPath->contains(QStringLiteral("연구/")));
    EXPECT_TRUE(QFile::exists(state().locations().dataRoot() + QStringLiteral("/") + *stored(loose.id)->markdownPath));
    EXPECT_TRUE(takeEvents().contains(events::wikiUpdated));

    // Onto the folder it is in: nothing changes, the drop counts and "wikiUpdated" is posted.
    reload(*tree);
    const QDateTime before = stored(filed.id)->updatedAt;
    EXPECT_TRUE(drop(*header(*tree, QStringLiteral("연구")), wikiText(filed.id)));
    settleMoves(*tree);
    EXPECT_EQ(stored(filed.id)->updatedAt, before);
    EXPECT_TRUE(takeEvents().contains(events::wikiUpdated));
    // A page that is gone counts as handled and moves nothing.
    EXPECT_TRUE(tree->dropWikis({wikiText(QStringLiteral("NOPE"))}, QStringLiteral("연구")));

    // On the space around the rows a page leaves its folder; memos are refused there.
    EXPECT_FALSE(dragOver(*tree, QStringLiteral("quorlin-memos:") + memo.id));
    EXPECT_TRUE(drop(*tree, wikiText(filed.id)));
    settleMoves(*tree);
    EXPECT_EQ(stored(filed.id)->folder, std::nullopt);
}

TEST_F(WikiTreeTest, SpringLoadingExpandsAHeaderHeldFor700Ms)
{
    const storage::Wiki loose = addWiki(QStringLiteral("떠돌이"));
    addWiki(QStringLiteral("정리됨"), QStringLiteral("연구"));
    auto tree = makeTree();
    ASSERT_TRUE(dragOver(*header(*tree, QStringLiteral("연구")), wikiText(loose.id)));
    m_calls.advance(std::chrono::milliseconds(699));
    EXPECT_FALSE(tree->expandedFolders().contains(QStringLiteral("연구")));
    m_calls.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(tree->expandedFolders().contains(QStringLiteral("연구")));

    // Leaving first opens nothing.
    tree->setExpanded({});
    SidebarWikiFolderHeader *again = header(*tree, QStringLiteral("연구"));
    ASSERT_TRUE(dragOver(*again, wikiText(loose.id)));
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(again, &leave);
    m_calls.advance(SidebarWikiFolderHeader::springDelay);
    EXPECT_FALSE(tree->expandedFolders().contains(QStringLiteral("연구")));
}

TEST_F(WikiTreeTest, MenuMovesAndTheNewFolderPromptRefusesBlankAndBadNames)
{
    const storage::Wiki loose = addWiki(QStringLiteral("떠돌이"));
    const storage::Wiki filed = addWiki(QStringLiteral("정리됨"), QStringLiteral("연구"));
    auto tree = makeTree();

    QMenu looseMenu;
    tree->buildMenu(looseMenu, loose);
    EXPECT_EQ(actionTexts(looseMenu), (QStringList{QStringLiteral("새 탭에서 열기"), QStringLiteral("폴더로 옮기기"),
                                                   QStringLiteral("|"), QStringLiteral("삭제")}));
    EXPECT_EQ(actionTexts(*looseMenu.actions().at(1)->menu()),
              (QStringList{QStringLiteral("연구"), QStringLiteral("|"), QStringLiteral("새 폴더…")}));
    QMenu filedMenu;
    tree->buildMenu(filedMenu, filed);
    EXPECT_EQ(actionTexts(*filedMenu.actions().at(1)->menu()),
              (QStringList{QStringLiteral("폴더에서 꺼내기"), QStringLiteral("|"), QStringLiteral("연구 (off)"),
                           QStringLiteral("|"), QStringLiteral("새 폴더…")}));
    takeEvents();
    filedMenu.actions().at(0)->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_events.value(0), openInNewTab);
    filedMenu.actions().at(1)->menu()->actions().at(0)->trigger();
    settleMoves(*tree);
    EXPECT_EQ(stored(filed.id)->folder, std::nullopt);
    EXPECT_TRUE(takeEvents().contains(events::wikiUpdated));

    // "만들기" waits for a name with more than spaces and tabs.
    tree->promptForNewFolder(loose);
    QInputDialog *prompt = tree->folderPrompt();
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->labelText(), QStringLiteral("이 위키를 새 폴더에 담아요."));
    EXPECT_EQ(prompt->findChild<QLineEdit *>()->placeholderText(), QStringLiteral("폴더 이름"));
    QPushButton *create = prompt->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
    EXPECT_EQ(create->text(), QStringLiteral("만들기"));
    EXPECT_FALSE(create->isEnabled());
    prompt->setTextValue(QStringLiteral(" \t "));
    EXPECT_FALSE(create->isEnabled());

    // A name the store refuses is told and moves nothing.
    for (const QString &bad : {QStringLiteral("a/b"), QStringLiteral("..")}) {
        tree->moveWiki(loose.id, bad);
        settleMoves(*tree);
        EXPECT_EQ(stored(loose.id)->folder, std::nullopt);
        const QStringList names = takeEvents();
        EXPECT_TRUE(names.contains(failureToast)) << bad.toStdString();
        EXPECT_TRUE(names.contains(events::wikiUpdated));
    }
    prompt->setTextValue(QStringLiteral("  새 자리 "));
    EXPECT_TRUE(create->isEnabled());
    create->click();
    settleMoves(*tree);
    EXPECT_EQ(stored(loose.id)->folder, QStringLiteral("새 자리"));
}

// The move runs after the tree's reads on their worker: the call returns while the database is
// busy, and the page shows in its folder once the move and the read after it are back.
TEST_F(WikiTreeTest, MovingAPageReturnsWhileTheDatabaseIsBusy)
{
    const storage::Wiki loose = addWiki(QStringLiteral("떠돌이"));
    addWiki(QStringLiteral("정리됨"), QStringLiteral("연구"));
    auto tree = makeTree();
    tree->setExpanded({QStringLiteral("연구")});
    takeEvents();
    {
        quorlin::test::HeldDatabaseQueue busy(state().wikiRepository().dbQueue());
        tree->moveWiki(loose.id, QStringLiteral("연구"));
        EXPECT_TRUE(tree->model().isMoving());
        busy.release();
        EXPECT_FALSE(busy.outlastedTheLimit()) << "the page was moved on the GUI thread";
    }
    settleMoves(*tree);
    EXPECT_EQ(stored(loose.id)->folder, QStringLiteral("연구"));
    EXPECT_TRUE(takeEvents().contains(events::wikiUpdated));
    settleWikis(*tree);
    // The move updated the page: it comes first in its folder.
    EXPECT_EQ(shown(*tree), (QStringList{QStringLiteral("H:연구:2"), QStringLiteral("R:42:떠돌이"),
                                         QStringLiteral("R:42:정리됨")}));
}

TEST_F(WikiTreeTest, DeletingAfterConfirmationHidesThePageWithUndo)
{
    const storage::Wiki page = addWiki(QStringLiteral("지울 위키"));
    auto tree = makeTree();
    tree->confirmDelete(page);
    QMessageBox *box = tree->deleteConfirmation();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), QStringLiteral("‘지울 위키’ 위키를 삭제할까요?"));
    EXPECT_EQ(box->informativeText(), QStringLiteral("잠깐 동안 되돌릴 수 있어요. 정리에 쓰인 메모는 그대로 남아요."));
    for (QAbstractButton *button : box->buttons())
        if (button->text() == QStringLiteral("삭제"))
            button->click();
    EXPECT_TRUE(state().undoableDeletion().hiddenWikiIds().contains(page.id));
    EXPECT_TRUE(stored(page.id)); // until the undo period ends
}

TEST_F(WikiTreeTest, MemoDropsOnAPageAreTakenOnlyWithMemoIds)
{
    const storage::Wiki page = addWiki(QStringLiteral("받는 위키"));
    const storage::Source memo = addMemo(state(), QStringLiteral("메모"));
    QList<QPair<QString, QStringList>> started;
    services().dropMemosOnWiki = [&started](const storage::Wiki &target, const QStringList &ids) {
        started.append({target.id, ids});
    };
    auto tree = makeTree();
    SidebarWikiRow *target = row(*tree, page.id);
    ASSERT_TRUE(target);
    for (const QString &text : {QStringLiteral("quorlin-folder:a"), QStringLiteral("quorlin-chat:C"),
                                QStringLiteral("quorlin-promo:") + memo.id, QStringLiteral("글")}) {
        EXPECT_FALSE(drop(*target, text)) << text.toStdString();
        EXPECT_FALSE(target->isDropTarget());
    }
    // A page dragged onto a page row is not filed into it (the tree around takes it out of its
    // folder instead).
    EXPECT_FALSE(dragOver(*target, wikiText(page.id)) && target->isDropTarget());
    EXPECT_TRUE(started.isEmpty());
    EXPECT_TRUE(dragOver(*target, QStringLiteral("quorlin-memos:") + memo.id));
    EXPECT_TRUE(target->isDropTarget());
    EXPECT_TRUE(drop(*target, QStringLiteral("quorlin-memos:") + memo.id + QStringLiteral(",X")));
    EXPECT_FALSE(target->isDropTarget());
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started.first().first, page.id);
    EXPECT_EQ(started.first().second, (QStringList{memo.id, QStringLiteral("X")}));

    // A click opens the page.
    target->onClick();
    EXPECT_EQ(m_openedWikis, QStringList{page.id});
}

} // namespace
} // namespace quorlin::ui::sidebar::test
