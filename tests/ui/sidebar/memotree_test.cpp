#include "app/undoabledeletion.h"
#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "platform/settings.h"
#include "support/casenames.h"
#include "support/eventpolls.h"
#include "support/heldlock.h"
#include "support/heldqueue.h"
#include "support/logcapture.h"
#include "support/storagefailure.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/painted/quorlinhairline.h"
#include "ui/editors/inlinerenamefield.h"
#include "ui/sidebar/sidebarfolderrow.h"
#include "ui/sidebar/sidebarmemorow.h"
#include "ui/sidebar/sidebarmemotree.h"
#include "ui/sidebar/sidebartextrow.h"

#include "sidebarfixture.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace quorlin::ui::sidebar::test {
namespace {

using storage::ProcessingStatus;

class MemoTreeTest : public SidebarFixture {
protected:
    std::unique_ptr<SidebarMemoTree> makeTree()
    {
        auto tree = std::make_unique<SidebarMemoTree>(services());
        tree->resize(260, 600);
        tree->onOpenSource = [this](const storage::Source &source) { m_openedIds.append(source.id); };
        settleTree(*tree);
        return tree;
    }
    // What is shown top to bottom: "f:" + path for folders, "m:" + title for memos, "-" for the
    // separator, texts as they read.
    static QStringList shown(const SidebarMemoTree &tree)
    {
        QStringList texts;
        for (QWidget *item : tree.shownItems()) {
            if (auto *folder = qobject_cast<SidebarFolderRow *>(item))
                texts.append(QStringLiteral("f:") + folder->path());
            else if (auto *memo = qobject_cast<SidebarMemoRow *>(item))
                texts.append(QStringLiteral("m:") + memo->source().displayTitle());
            else if (qobject_cast<design::QuorlinHairline *>(item))
                texts.append(QStringLiteral("-"));
            else if (auto *label = qobject_cast<design::PaddedLabel *>(item))
                texts.append(label->text());
            else if (auto *row = qobject_cast<SidebarTextRow *>(item))
                texts.append(row->text());
        }
        return texts;
    }
    static SidebarTextRow *textRow(const SidebarMemoTree &tree, const QString &text)
    {
        for (SidebarTextRow *row : widgetsOf<SidebarTextRow>(tree.shownItems()))
            if (row->text() == text)
                return row;
        return nullptr;
    }

    QStringList m_openedIds;
};

// A reload reads once, however many folders; a burst of notifications costs one reload 0.25 s
// after the last; folder totals count every ancestor; hidden memos are left out.
TEST_F(MemoTreeTest, ReloadsWithOneReadCoalescedAndCountsEveryAncestor)
{
    makeFolders(state(), {QStringLiteral("업무"), QStringLiteral("업무/회의"), QStringLiteral("업무/회의/주간"),
                 QStringLiteral("개인")});
    addMemo(state(), QStringLiteral("주간 회의"), QStringLiteral("업무/회의/주간"));
    addMemo(state(), QStringLiteral("회의 1"), QStringLiteral("업무/회의"));
    addMemo(state(), QStringLiteral("업무 메모"), QStringLiteral("업무"));
    addMemo(state(), QStringLiteral("빈 폴더 값"), QString()); // filed under "": in no branch or count
    const storage::Source hidden = addMemo(state(), QStringLiteral("지우는 중"), QStringLiteral("개인"));
    state().undoableDeletion().schedule(QStringLiteral("메모 1개를 삭제했어요"), {hidden.id}, {}, {}, [] {});
    auto tree = makeTree();
    EXPECT_EQ(m_reads, 1);
    EXPECT_EQ(tree->folderTotals().value(QStringLiteral("업무")), 3);
    EXPECT_EQ(tree->folderTotals().value(QStringLiteral("업무/회의")), 2);
    EXPECT_EQ(tree->folderTotals().value(QStringLiteral("업무/회의/주간")), 1);
    EXPECT_FALSE(tree->folderTotals().contains(QStringLiteral("개인")));
    EXPECT_FALSE(tree->folderTotals().contains(QString()));
    EXPECT_EQ(SidebarMemoTree::countedFolders(QStringLiteral("a/b/c")),
              (QStringList{QStringLiteral("a/b/c"), QStringLiteral("a/b"), QStringLiteral("a")}));

    takeEvents();
    m_reads = 0;
    for (const QString &name : {events::sourceSaved, events::noteFoldersChanged, events::pendingDeletionsChanged})
        platform::EventBus::instance().post(name);
    takeEvents();
    m_calls.advance(std::chrono::milliseconds(200));
    platform::EventBus::instance().post(events::sourceProcessed);
    takeEvents();
    m_calls.advance(std::chrono::milliseconds(200));
    EXPECT_EQ(m_reads, 0);
    m_calls.advance(std::chrono::milliseconds(50));
    settleTree(*tree);
    EXPECT_EQ(m_reads, 1);
    // Conversation news is not the tree's.
    platform::EventBus::instance().post(events::conversationRenamed);
    takeEvents();
    m_calls.advance(SidebarMemoTree::reloadDelay);
    EXPECT_EQ(m_reads, 1);
}

TEST_F(MemoTreeTest, ShowsTenRootMemosThenMoreAndTheSeparatorOnlyWithFolders)
{
    for (int i = 0; i < 11; ++i)
        addMemo(state(), QStringLiteral("메모 %1").arg(i), std::nullopt, ProcessingStatus::completed, i);
    auto tree = makeTree();
    QStringList texts = shown(*tree);
    EXPECT_EQ(texts.size(), 11);
    EXPECT_EQ(texts.first(), QStringLiteral("m:메모 0"));
    EXPECT_EQ(texts.at(9), QStringLiteral("m:메모 9"));
    EXPECT_EQ(texts.last(), QStringLiteral("더 보기 (1)"));
    textRow(*tree, QStringLiteral("더 보기 (1)"))->onClick();
    // The rest is read off the GUI thread.
    settleTree(*tree);
    texts = shown(*tree);
    EXPECT_EQ(texts.size(), 12);
    EXPECT_EQ(texts.at(10), QStringLiteral("m:메모 10"));
    EXPECT_EQ(texts.last(), QStringLiteral("접기"));

    makeFolders(state(), {QStringLiteral("업무")});
    EXPECT_EQ(shown(*tree).mid(0, 3), (QStringList{QStringLiteral("f:업무"), QStringLiteral("-"),
                                                   QStringLiteral("m:메모 0")}));
}

// Rows appended by a range are placed before anything else runs: a paint before the layout's
// own request would draw them on top of each other.
TEST_F(MemoTreeTest, AppendedRowsArePlacedBeforeTheNextEvent)
{
    for (int i = 0; i < 13; ++i)
        addMemo(state(), QStringLiteral("메모 %1").arg(i), std::nullopt, ProcessingStatus::completed, i);
    // In a scroll area shorter than the rows, as in the sidebar: the tree must grow before the
    // rows are placed, or they are squeezed into its old height.
    QScrollArea area;
    area.setWidgetResizable(true);
    area.resize(260, 200);
    auto tree = makeTree();
    area.setWidget(tree.get());
    area.show();
    QApplication::processEvents();
    QList<QRect> placed;
    // Connected after the tree's own handler: it sees the rows as the insertion left them.
    QObject::connect(&tree->model(), &QAbstractItemModel::rowsInserted, tree.get(), [&] {
        placed.clear();
        for (SidebarMemoRow *row : widgetsOf<SidebarMemoRow>(tree->shownItems()))
            placed.append(row->geometry());
    });
    textRow(*tree, QStringLiteral("더 보기 (3)"))->onClick();
    settleTree(*tree);
    area.takeWidget(); // the tree is owned here
    ASSERT_EQ(placed.size(), 13);
    for (qsizetype i = 0; i < placed.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(placed.at(i).height(), widgetsOf<SidebarMemoRow>(tree->shownItems()).at(i)->sizeHint().height());
        if (i > 0) {
            EXPECT_GE(placed.at(i).top(), placed.at(i - 1).bottom() + 1);
        }
    }
}

// A memo saved or renamed builds its own row alone: the other rows shown stay the same widgets,
// the row pushed past the first ten goes, and nothing is read but that memo.
TEST_F(MemoTreeTest, AChangedMemoBuildsOnlyItsOwnRow)
{
    QList<storage::Source> stored;
    for (int i = 0; i < 11; ++i)
        stored.append(addMemo(state(), QStringLiteral("메모 %1").arg(i), std::nullopt,
                              ProcessingStatus::completed, i + 1));
    auto tree = makeTree();
    const QList<SidebarMemoRow *> before = tree->memoRows();
    ASSERT_EQ(before.size(), 10);
    // What the set-up announced is read first.
    takeEvents();
    m_calls.advance(SidebarMemoTree::reloadDelay);
    settleTree(*tree);
    m_reads = 0;
    const auto announce = [this, &tree](const QString &notice, const QString &id) {
        platform::EventBus::instance().post(notice, {{events::keys::id, id}});
        takeEvents();
        m_calls.advance(SidebarMemoTree::reloadDelay);
        settleTree(*tree);
    };

    const storage::Source fresh = addMemo(state(), QStringLiteral("새 메모"));
    announce(events::sourceSaved, fresh.id);
    QList<SidebarMemoRow *> rows = tree->memoRows();
    ASSERT_EQ(rows.size(), 10);
    EXPECT_EQ(rows.first()->source().id, fresh.id);
    EXPECT_EQ(rows.mid(1), before.mid(0, 9));
    EXPECT_EQ(shown(*tree).last(), QStringLiteral("더 보기 (2)"));

    storage::Source renamed = stored.at(4);
    renamed.title = QStringLiteral("고친 제목");
    ASSERT_TRUE(state().sourceRepository().dbQueue().write([&](storage::SqlConnection &db) {
        renamed.save(db);
    }).ok());
    announce(events::sourceRenamed, renamed.id);
    const QList<SidebarMemoRow *> after = tree->memoRows();
    ASSERT_EQ(after.size(), 10);
    EXPECT_EQ(after.at(5)->source().displayTitle(), QStringLiteral("고친 제목"));
    EXPECT_NE(after.at(5), rows.at(5));
    for (int i : {0, 1, 2, 3, 4, 6, 7, 8, 9})
        EXPECT_EQ(after.at(i), rows.at(i)) << i;
    EXPECT_EQ(m_reads, 0);
}

// The library's stored order sorts each folder and the root memos; equal titles keep the
// newest-first read order; a stored name of no order sorts as captured.
TEST_F(MemoTreeTest, FollowsTheLibrarysStoredOrder)
{
    makeFolders(state(), {QStringLiteral("업무")});
    folders().toggle(QStringLiteral("업무"));
    addMemo(state(), QStringLiteral("나"), QStringLiteral("업무"), ProcessingStatus::completed, 3);
    const storage::Source olderTwin = addMemo(state(), QStringLiteral("가"), QStringLiteral("업무"),
                                              ProcessingStatus::completed, 2);
    const storage::Source newerTwin = addMemo(state(), QStringLiteral("가"), QStringLiteral("업무"),
                                              ProcessingStatus::completed, 1);
    platform::Settings::setValue(QStringLiteral("memoSortOrder"), QStringLiteral("unknown"));
    auto tree = makeTree();
    const auto titles = [&tree] {
        QStringList found;
        for (SidebarMemoRow *row : tree->memoRows())
            found.append(row->source().displayTitle());
        return found;
    };
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("가"), QStringLiteral("가"), QStringLiteral("나")}));
    EXPECT_EQ(tree->memoRows().first()->source().id, newerTwin.id);
    platform::Settings::setValue(QStringLiteral("memoSortOrder"), QStringLiteral("oldest"));
    settleTree(*tree);
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("나"), QStringLiteral("가"), QStringLiteral("가")}));
    platform::Settings::setValue(QStringLiteral("memoSortOrder"), QStringLiteral("title"));
    settleTree(*tree);
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("가"), QStringLiteral("가"), QStringLiteral("나")}));
    EXPECT_EQ(tree->memoRows().first()->source().id, newerTwin.id);
    EXPECT_EQ(tree->memoRows().at(1)->source().id, olderTwin.id);
}

// The tree shows nothing until both the memos and the folder list have been read once: neither
// "아직 메모가 없어요" while the database is busy or after a failed read, nor memos without
// their folders while the folders are not listed yet.
TEST_F(MemoTreeTest, ShowsOnlyWhatTheFirstReadsBrought)
{
    app::NoteFolderStore unlisted(state().sourceRepository());
    const QStringList empty{QStringLiteral("아직 메모가 없어요"), QStringLiteral("새 메모 (Ctrl+Shift+N)")};
    const QStringList filed{QStringLiteral("f:회의"), QStringLiteral("-"), QStringLiteral("m:밖의 메모")};
    const struct {
        const char *name;
        std::function<void()> prepare;
        bool held = false;     // the database stays busy while the tree is looked at
        bool listed = true;    // the folder list has been read
        QStringList expected;
        QStringList afterwards; // once the database is free, or the folders are listed
    } cases[] = {
        {"before the first read", [] {}, true, true, {}, empty},
        {"a read with no rows", [] {}, false, true, empty, empty},
        {"memos read, folders not listed yet",
         [this] {
             makeFolders(state(), {QStringLiteral("회의")});
             addMemo(state(), QStringLiteral("안의 메모"), QStringLiteral("회의"));
             addMemo(state(), QStringLiteral("밖의 메모"));
         },
         false, false, {}, filed},
        {"a read with rows", [] {}, false, true, filed, filed},
        {"a failed read",
         [this] {
             ASSERT_TRUE(state().sourceRepository().dbQueue().write([](storage::SqlConnection &db) {
                 db.execute(QStringLiteral("ALTER TABLE source RENAME TO source_moved"), {});
             }).ok());
         },
         false, true, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        services().folders = c.listed ? &folders() : &unlisted;
        quorlin::test::LogCapture log;
        std::optional<quorlin::test::HeldDatabaseQueue> busy;
        if (c.held)
            busy.emplace(state().sourceRepository().dbQueue());
        const int reads = m_reads.load();
        auto tree = std::make_unique<SidebarMemoTree>(services());
        tree->resize(260, 600);
        // The read has begun and, unless the database is held, come back.
        EXPECT_TRUE(quorlin::test::processEventsUntil([&] {
            return m_reads.load() > reads && (c.held || !tree->model().isReading());
        }));
        QApplication::processEvents();
        EXPECT_EQ(shown(*tree), c.expected);
        if (busy) {
            busy->release();
            EXPECT_FALSE(busy->outlastedTheLimit());
            settleTree(*tree);
        }
        if (!c.listed)
            unlisted.reload(false);
        EXPECT_EQ(shown(*tree), c.afterwards);
    }
}

TEST_F(MemoTreeTest, EmptyStateAndFilterResults)
{
    auto tree = makeTree();
    bool created = false;
    tree->onCreateMemo = [&created] { created = true; };
    EXPECT_EQ(shown(*tree), (QStringList{QStringLiteral("아직 메모가 없어요"), QStringLiteral("새 메모 (Ctrl+Shift+N)")}));
    textRow(*tree, SidebarMemoTree::newMemoText())->onClick();
    EXPECT_TRUE(created);

    makeFolders(state(), {QStringLiteral("회의"), QStringLiteral("회의/주간"), QStringLiteral("업무")});
    addMemo(state(), QStringLiteral("주간 회의록"), QStringLiteral("회의/주간"));
    addMemo(state(), QStringLiteral("장보기"), QStringLiteral("회의"));
    tree->reload();
    settleTree(*tree);
    // Only a folder's own name counts; the memo inside is listed for its own title.
    // The memos are searched off the GUI thread.
    tree->setFilterText(QStringLiteral("  주간 "));
    settleTree(*tree);
    EXPECT_EQ(shown(*tree), (QStringList{QStringLiteral("회의/주간"), QStringLiteral("m:주간 회의록")}));
    tree->setFilterText(QStringLiteral("없는 것"));
    settleTree(*tree);
    EXPECT_EQ(shown(*tree), QStringList{QStringLiteral("맞는 폴더·메모가 없어요")});
    tree->setFilterText(QStringLiteral("   "));
    EXPECT_EQ(shown(*tree).first(), QStringLiteral("f:업무"));
}

TEST_F(MemoTreeTest, MemoRowsShowStatusInsetTooltipAndDrag)
{
    const std::pair<int, int> insets[] = {{-1, 28}, {0, 42}, {2, 70}, {3, 84}};
    for (const auto &[depth, inset] : insets)
        EXPECT_EQ(SidebarMemoRow::leadingInsetFor(depth), inset) << depth;

    makeFolders(state(), {QStringLiteral("업무")});
    folders().toggle(QStringLiteral("업무"));
    addMemo(state(), QStringLiteral("처리 중"), QStringLiteral("업무"), ProcessingStatus::processing, 1);
    addMemo(state(), QStringLiteral("실패"), QStringLiteral("업무"), ProcessingStatus::failed, 2);
    const storage::Source done = addMemo(state(), QStringLiteral("완료"), std::nullopt);
    auto tree = makeTree();
    const auto rows = tree->memoRows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0]->leadingInset(), 42);
    EXPECT_EQ(rows[0]->statusMark()->toolTip(), QStringLiteral("정리하는 중"));
    EXPECT_EQ(rows[1]->statusMark()->toolTip(), QStringLiteral("정리하지 못했어요"));
    EXPECT_EQ(rows[2]->statusMark(), nullptr);
    EXPECT_EQ(rows[2]->leadingInset(), 28);
    std::unique_ptr<QMimeData> data(rows[2]->dragData());
    EXPECT_EQ(data->text(), QStringLiteral("quorlin-memos:") + done.id);
    rows[2]->onClick();
    EXPECT_EQ(m_openedIds, QStringList{done.id});
    EXPECT_EQ(tree->context().cursor, std::nullopt); // no focus offscreen without a window

    // The tooltip: title, summary cut at 120 grapheme clusters (a flag is one), the day.
    storage::Source summarised = done;
    summarised.summary = QStringLiteral("  ") + QString(119, u'가') + QStringLiteral("🇰🇷끝  ");
    const QDateTime now = summarised.capturedAt.addSecs(60);
    const QStringList lines = SidebarMemoRow::tooltipFor(summarised, now).split(u'\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[1], QString(119, u'가') + QStringLiteral("🇰🇷"));
    summarised.summary = QStringLiteral("  ");
    EXPECT_EQ(SidebarMemoRow::tooltipFor(summarised, now).split(u'\n').size(), 2);
}

// The mended fault: the success toast only when every memo moved.
TEST_F(MemoTreeTest, TheMoveToastFollowsOnlyAFullSuccess)
{
    makeFolders(state(), {QStringLiteral("업무/회의")});
    const storage::Source memo = addMemo(state(), QStringLiteral("옮길 메모"));
    auto tree = makeTree();
    SidebarMemoRow *row = tree->memoRows().value(0);
    ASSERT_TRUE(row);
    takeEvents();
    row->moveTo({memo.id}, QStringLiteral("업무/회의"));
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return m_events.contains(successToast); }));
    ASSERT_EQ(m_events.count(successToast), 1);
    const qsizetype at = m_events.indexOf(successToast);
    EXPECT_EQ(m_userInfos.at(at).value(events::keys::message).toString(), QStringLiteral("‘회의’ 폴더로 옮겼어요"));
    EXPECT_EQ(folderOf(memo.id), QStringLiteral("업무/회의"));

    takeEvents();
    row->moveTo({memo.id, QStringLiteral("NO-SUCH-ID")}, std::nullopt);
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return folders().lastError().has_value(); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_events.contains(successToast));
    EXPECT_EQ(folders().lastError(),
              QStringLiteral("메모 1개를 옮기지 못했어요. 파일이 열려 있거나 이름이 겹치는지 확인해 주세요."));
    EXPECT_EQ(folderOf(memo.id), std::nullopt);
    EXPECT_EQ(SidebarMemoRow::movedMessage(std::nullopt), QStringLiteral("폴더 밖으로 옮겼어요"));
}

TEST_F(MemoTreeTest, MemoMenuRenameAndDelete)
{
    makeFolders(state(), {QStringLiteral("업무")});
    const storage::Source memo = addMemo(state(), QStringLiteral("이름 전"));
    QWidget window; // owns the tree; the confirmation opens over it
    SidebarMemoTree *tree = makeTree().release();
    tree->setParent(&window);
    SidebarMemoRow *row = tree->memoRows().value(0);
    ASSERT_TRUE(row);
    QMenu menu;
    row->buildMenu(menu);
    QStringList items;
    for (QAction *action : menu.actions())
        items.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(items, (QStringList{QStringLiteral("새 탭에서 열기"), QStringLiteral("이름 바꾸기"),
                                  QStringLiteral("폴더로 옮기기"), QStringLiteral("-"), QStringLiteral("삭제")}));

    row->onDoubleClick();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    row = tree->memoRows().value(0);
    ASSERT_TRUE(row && row->isRenaming());
    EXPECT_TRUE(row->toolTip().isEmpty());
    QMenu none;
    row->buildMenu(none);
    EXPECT_TRUE(none.isEmpty());
    auto *field = qobject_cast<editors::InlineRenameField *>(row->renameField());
    ASSERT_TRUE(field);
    field->setText(QStringLiteral("이름 후"));
    QTest::keyClick(field, Qt::Key_Return);
    // The rename is stored off the GUI thread and then announced.
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return m_events.contains(events::sourceRenamed); }));
    takeEvents();
    m_calls.advance(SidebarMemoTree::reloadDelay);
    settleTree(*tree);
    row = tree->memoRows().value(0);
    ASSERT_TRUE(row && !row->isRenaming());
    EXPECT_EQ(row->source().displayTitle(), QStringLiteral("이름 후"));

    row->confirmDelete();
    ASSERT_TRUE(row->deleteConfirmation());
    EXPECT_EQ(row->deleteConfirmation()->text(), QStringLiteral("이 메모를 삭제할까요?"));
    for (QAbstractButton *button : row->deleteConfirmation()->buttons())
        if (button->text() == QStringLiteral("삭제"))
            button->click();
    EXPECT_TRUE(state().undoableDeletion().hiddenMemoIds().contains(memo.id));
    takeEvents();
    m_calls.advance(SidebarMemoTree::reloadDelay);
    settleTree(*tree);
    EXPECT_TRUE(tree->memoRows().isEmpty());
}

// Rows that come in while a memo is being renamed appear without ending the rename: they are
// shown while the field keeps the keyboard (a field that loses it commits).
TEST_F(MemoTreeTest, RowsArrivingDuringARenameLeaveItsFieldTheKeyboard)
{
    for (int i = 0; i < 13; ++i)
        addMemo(state(), QStringLiteral("메모 %1").arg(i), std::nullopt, ProcessingStatus::completed, i);
    QWidget window;
    SidebarMemoTree *tree = makeTree().release();
    tree->setParent(&window);
    QLineEdit search(&window); // where the focus would go, as in the window's sidebar
    search.move(0, 610);
    window.show();
    QApplication::setActiveWindow(&window);
    if (!window.isActiveWindow())
        GTEST_SKIP() << "the platform does not activate windows";
    // The rest of the memos is asked for; the user starts a rename before it comes.
    std::optional<quorlin::test::HeldDatabaseQueue> held(std::in_place, state().sourceRepository().dbQueue());
    textRow(*tree, QStringLiteral("더 보기 (3)"))->onClick();
    tree->memoRows().value(0)->onDoubleClick();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SidebarMemoRow *row = tree->memoRows().value(0);
    ASSERT_TRUE(row && row->isRenaming());
    QWidget *field = row->renameField();
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return QApplication::focusWidget() == field; }));
    held.reset();
    settleTree(*tree);

    const QList<SidebarMemoRow *> rows = tree->memoRows();
    ASSERT_EQ(rows.size(), 13);
    for (SidebarMemoRow *shownRow : rows)
        EXPECT_TRUE(shownRow->isVisible()) << shownRow->source().displayTitle().toStdString();
    EXPECT_EQ(rows.first(), row);
    EXPECT_TRUE(row->isRenaming());
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_FALSE(m_events.contains(events::sourceRenamed));
}

// The rows' folder operations: a new folder opens, a rename keeps the expanded state's path, an
// empty name does nothing, and a failure shows in the active window's alert until dismissed.
TEST_F(MemoTreeTest, FolderPromptsAndTheFailureAlert)
{
    QWidget window; // owns the tree; the prompts open over it
    window.resize(300, 500);
    SidebarMemoTree *tree = makeTree().release();
    tree->setParent(&window);
    QStringList openedFolders;
    tree->onOpenFolder = [&openedFolders](const QString &path) { openedFolders.append(path); };
    const auto answer = [&window](const QString &title, const QString &text) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto *prompt = window.findChild<QInputDialog *>();
        ASSERT_TRUE(prompt);
        EXPECT_EQ(prompt->windowTitle(), title);
        prompt->setTextValue(text);
        prompt->accept();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };

    tree->promptForNewFolder();
    answer(QStringLiteral("새 폴더"), QStringLiteral("  기획  "));
    EXPECT_TRUE(folders().folders().contains(QStringLiteral("기획")));
    EXPECT_EQ(openedFolders, QStringList{QStringLiteral("기획")});

    tree->context().onCreate(QStringLiteral("기획"));
    answer(QStringLiteral("‘기획’ 안에 새 폴더"), QStringLiteral("   "));
    EXPECT_EQ(folders().folders(), QStringList{QStringLiteral("기획")});

    folders().toggle(QStringLiteral("기획"));
    tree->context().onRename(QStringLiteral("기획"));
    answer(QStringLiteral("폴더 이름 바꾸기"), QStringLiteral("기획안"));
    settleFolderWork();
    EXPECT_EQ(folders().folders(), QStringList{QStringLiteral("기획안")});
    EXPECT_TRUE(folders().expanded().contains(QStringLiteral("기획안")));

    window.show();
    QApplication::setActiveWindow(&window);
    if (!window.isActiveWindow())
        GTEST_SKIP() << "the platform does not activate windows";
    folders().setLastError(QStringLiteral("폴더를 제 안으로 옮길 수 없어요."));
    ASSERT_TRUE(tree->failureAlert());
    EXPECT_EQ(tree->failureAlert()->text(), QStringLiteral("폴더 작업을 마치지 못했어요"));
    EXPECT_EQ(tree->failureAlert()->informativeText(), QStringLiteral("폴더를 제 안으로 옮길 수 없어요."));
    tree->failureAlert()->buttons().first()->click();
    EXPECT_EQ(folders().lastError(), std::nullopt);

    // Opening a folder puts the cursor on it while the tree has the focus, and only then.
    tree->context().onOpen(QStringLiteral("기획안"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(tree->context().cursor, QStringLiteral("f:기획안"));
    ASSERT_EQ(tree->folderRows().size(), 1);
    EXPECT_TRUE(tree->folderRows().first()->isUnderCursor());
    tree->clearFocus();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(tree->context().cursor, std::nullopt);
    EXPECT_FALSE(tree->folderRows().first()->isUnderCursor());
}

// count memos filed in "업무/회의", written straight to the database; their ids (none when the
// write failed).
QStringList meetingNotes(app::AppState &state, int count)
{
    QStringList ids;
    const auto written = state.sourceRepository().dbQueue().write([&](storage::SqlConnection &db) {
        for (int i = 0; i < count; ++i) {
            storage::Source memo;
            memo.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
            memo.type = storage::SourceType::note;
            memo.title = QStringLiteral("회의록 %1").arg(i);
            memo.folder = QStringLiteral("업무/회의");
            memo.processingStatus = ProcessingStatus::completed;
            memo.capturedAt = memo.createdAt = QDateTime::currentDateTimeUtc();
            memo.save(db);
            ids.append(memo.id);
        }
    });
    return written.ok() ? ids : QStringList();
}

// A folder renamed or deleted from the tree while another program holds the database's write
// lock: the answer returns on the GUI thread with the lock still held (the work waits on a
// worker), the folder's rows and those inside it show it busy and take no second rename or
// deletion, and once the lock goes the result lands. Before, the GUI thread waited out the lock
// and the write then failed.
TEST_F(MemoTreeTest, FolderRenameAndDeleteWaitOnAWorkerWithTheRowsBusy)
{
    struct Case {
        const char *name;
        bool rename;
        int memos;
        QStringList foldersAfter;
        std::optional<QString> memoFolderAfter;
    };
    const Case cases[] = {
        {"rename", true, 3, {QStringLiteral("업무 2"), QStringLiteral("업무 2/회의")}, QStringLiteral("업무 2/회의")},
        {"delete, a larger folder", false, 300, {}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &path : folders().folders())
            QDir(locations().notesFolder(path)).removeRecursively();
        makeFolders(state(), {QStringLiteral("업무"), QStringLiteral("업무/회의")});
        if (!folders().expanded().contains(QStringLiteral("업무")))
            folders().toggle(QStringLiteral("업무"));
        const QStringList ids = meetingNotes(state(), c.memos);
        ASSERT_EQ(ids.size(), c.memos);
        QWidget window; // owns the tree; the prompts open over it
        window.resize(300, 500);
        SidebarMemoTree *tree = makeTree().release();
        tree->setParent(&window);
        const auto rowsEnabled = [tree] {
            QStringList enabled;
            for (SidebarFolderRow *row : tree->folderRows())
                enabled.append(row->path() + (row->isEnabled() ? QStringLiteral(" on") : QStringLiteral(" off")));
            return enabled;
        };
        ASSERT_EQ(rowsEnabled(), (QStringList{QStringLiteral("업무 on"), QStringLiteral("업무/회의 on")}));
        {
            quorlin::test::HeldLock lock(locations().databaseFile(), quorlin::test::HeldLock::Kind::write);
            ASSERT_TRUE(lock.isHeld()) << lock.error().toStdString();
            if (c.rename) {
                tree->context().onRename(QStringLiteral("업무"));
                ASSERT_TRUE(tree->folderPrompt());
                tree->folderPrompt()->setTextValue(QStringLiteral("업무 2"));
                tree->folderPrompt()->accept();
            } else {
                tree->context().onDelete(QStringLiteral("업무"));
                auto *confirm = window.findChild<QMessageBox *>();
                ASSERT_TRUE(confirm);
                for (QAbstractButton *button : confirm->buttons()) {
                    if (button->text() == QStringLiteral("폴더 지우기"))
                        button->click();
                }
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // Back here with the lock held: the work waits on its worker, the rows show it.
            EXPECT_TRUE(folders().isBusy(QStringLiteral("업무/회의")));
            EXPECT_EQ(rowsEnabled(), (QStringList{QStringLiteral("업무 off"), QStringLiteral("업무/회의 off")}));
            // Neither the rows nor the store start a second operation on a busy folder.
            tree->context().onRename(QStringLiteral("업무"));
            EXPECT_FALSE(tree->folderPrompt());
            tree->context().onDelete(QStringLiteral("업무/회의"));
            EXPECT_FALSE(window.findChild<QMessageBox *>());
            EXPECT_FALSE(folders().renameFolder(QStringLiteral("업무/회의"), QStringLiteral("다른 이름")));
            EXPECT_FALSE(folders().deleteFolder(QStringLiteral("업무")));
        }
        settleFolderWork();
        EXPECT_EQ(folders().lastError(), std::nullopt);
        EXPECT_EQ(folders().folders(), c.foldersAfter);
        EXPECT_EQ(folderOf(ids.first()), c.memoFolderAfter);
        EXPECT_EQ(folderOf(ids.last()), c.memoFolderAfter);
        QStringList after;
        for (const QString &path : c.foldersAfter)
            after.append(path + QStringLiteral(" on"));
        EXPECT_TRUE(quorlin::test::processEventsUntil([&] { return rowsEnabled() == after; }));
    }
}

// A folder rename, move or deletion that another program's lock outlasts: the rows turn back to
// what is stored (the folder's own name, its memos in it, no busy mark) and the user is told the
// lock's reason in Korean, also for a deletion whose memos could not be taken out.
TEST_F(MemoTreeTest, AFolderOperationThatALockOutlastsTurnsTheRowsBackAndSaysWhy)
{
    using Failure = quorlin::test::StorageFailure;
    const QString lockText = Failure::shownText(Failure::Kind::locked);
    struct Case {
        const char *name;
        std::function<bool(app::NoteFolderStore &)> start;
        QString error;
    };
    const Case cases[] = {
        {"rename", [](app::NoteFolderStore &store) { return store.renameFolder(QStringLiteral("업무"), QStringLiteral("업무 2")); },
         lockText},
        {"move", [](app::NoteFolderStore &store) { return store.moveFolder(QStringLiteral("업무/회의"), std::nullopt); },
         lockText},
        {"delete", [](app::NoteFolderStore &store) { return store.deleteFolder(QStringLiteral("업무")); },
         QStringLiteral("메모 2개를 위 폴더로 꺼내지 못해 폴더는 지우지 않았어요. ") + lockText},
    };
    makeFolders(state(), {QStringLiteral("업무"), QStringLiteral("업무/회의")});
    const QStringList ids = meetingNotes(state(), 2);
    ASSERT_EQ(ids.size(), 2);
    if (!folders().expanded().contains(QStringLiteral("업무")))
        folders().toggle(QStringLiteral("업무"));
    QWidget window;
    SidebarMemoTree *tree = makeTree().release();
    tree->setParent(&window);
    const QStringList stored{QStringLiteral("업무 on"), QStringLiteral("업무/회의 on")};
    const auto rows = [tree] {
        QStringList shown;
        for (SidebarFolderRow *row : tree->folderRows())
            shown.append(row->path() + (row->isEnabled() ? QStringLiteral(" on") : QStringLiteral(" off")));
        return shown;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        folders().setLastError(std::nullopt);
        // Taken and given back beside the windows, as another program would.
        std::optional<Failure> lock;
        quorlin::test::besideTheWindows(
            [&] { lock.emplace(state().sourceRepository().dbQueue(), Failure::Kind::locked); });
        ASSERT_TRUE(c.start(folders()));
        EXPECT_FALSE(folders().busyFolders().isEmpty());
        settleFolderWork();
        quorlin::test::besideTheWindows([&] { lock.reset(); });
        EXPECT_EQ(folders().lastError(), c.error);
        EXPECT_TRUE(folders().busyFolders().isEmpty());
        EXPECT_EQ(folders().folders(), (QStringList{QStringLiteral("업무"), QStringLiteral("업무/회의")}));
        EXPECT_TRUE(quorlin::test::processEventsUntil([&] { return rows() == stored; })) << rows().join(u',').toStdString();
        EXPECT_TRUE(QFileInfo(locations().notesFolder(QStringLiteral("업무/회의"))).isDir());
        EXPECT_FALSE(QFileInfo::exists(locations().notesFolder(QStringLiteral("업무 2"))));
        EXPECT_FALSE(QFileInfo::exists(locations().notesFolder(QStringLiteral("회의"))));
        for (const QString &id : std::as_const(ids))
            EXPECT_EQ(folderOf(id), QStringLiteral("업무/회의"));
    }
}

struct UnreadableFiledCase {
    std::string name;
    quorlin::test::UndecodableValue bad;
    bool openAtStart; // the folders are open when the tree first loads, or unfolded afterwards
    friend void PrintTo(const UnreadableFiledCase &c, std::ostream *out) { *out << c.name; }
};

class MemoTreeUnreadableFiledTest : public MemoTreeTest,
                                    public ::testing::WithParamInterface<UnreadableFiledCase> {};

// Folders holding memos that cannot be decoded: folded and unfolded, a folder's count is the
// memos it shows, and one holding nothing else shows neither a count nor a chevron; a change
// read for another of its memos, and then a reload, keep it so.
TEST_P(MemoTreeUnreadableFiledTest, AnUnfoldedFolderCountsTheMemosItShows)
{
    const UnreadableFiledCase &c = GetParam();
    const QString work = QStringLiteral("업무");
    const QString archive = QStringLiteral("보관");
    makeFolders(state(), {work, archive});
    const storage::Source minutes = addMemo(state(), QStringLiteral("회의록"), work, ProcessingStatus::completed, 1);
    const storage::Source damaged = addMemo(state(), QStringLiteral("깨진 메모"), work, ProcessingStatus::completed, 2);
    storage::Source plan = addMemo(state(), QStringLiteral("계획"), work, ProcessingStatus::completed, 3);
    const storage::Source alone = addMemo(state(), QStringLiteral("깨진 보관 메모"), archive, ProcessingStatus::completed, 4);
    ASSERT_NO_FATAL_FAILURE(spoil(c.bad, {damaged.id, alone.id}));
    const auto unfold = [this, &work, &archive] {
        for (const QString &path : {work, archive})
            if (!folders().expanded().contains(path))
                folders().toggle(path);
    };
    if (c.openAtStart)
        unfold();
    // The set-up's notices are delivered before the tree listens.
    takeEvents();
    auto tree = makeTree();
    // The folder rows with their count and whether the chevron can be used, and the filed memos.
    const auto filed = [&tree] {
        QStringList texts;
        for (QWidget *item : tree->shownItems()) {
            if (auto *folder = qobject_cast<SidebarFolderRow *>(item)) {
                const std::optional<int> count = folder->shownCount();
                texts.append(folder->path() + u' ' + (count ? QString::number(*count) : QStringLiteral("-"))
                             + (folder->hasContent() ? QString() : QStringLiteral(" empty")));
            } else if (auto *memo = qobject_cast<SidebarMemoRow *>(item); memo && memo->source().folder) {
                texts.append(QStringLiteral("m:") + memo->source().displayTitle());
            }
        }
        return texts;
    };
    if (!c.openAtStart) {
        settleTree(*tree);
        EXPECT_EQ(filed(), (QStringList{QStringLiteral("보관 - empty"), QStringLiteral("업무 2")}));
        unfold();
    }
    settleTree(*tree);
    EXPECT_EQ(filed(), (QStringList{QStringLiteral("보관 - empty"), QStringLiteral("업무 2"),
                                    QStringLiteral("m:회의록"), QStringLiteral("m:계획")}));

    plan.title = QStringLiteral("새 계획");
    ASSERT_TRUE(quorlin::test::besideTheWindows([&] {
        return state().sourceRepository().dbQueue().write([&](storage::SqlConnection &db) { plan.save(db); });
    }).ok());
    const QStringList after{QStringLiteral("보관 - empty"), QStringLiteral("업무 2"), QStringLiteral("m:회의록"),
                            QStringLiteral("m:새 계획")};
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named ? "the memo's change read" : "a reload");
        QSignalSpy reloads(&tree->model(), &SidebarMemoModel::reloaded);
        if (named)
            platform::EventBus::instance().post(events::sourceRenamed, {{events::keys::id, plan.id}});
        else
            platform::EventBus::instance().post(events::sourceSaved);
        takeEvents();
        m_calls.advance(SidebarMemoTree::reloadDelay);
        settleTree(*tree);
        EXPECT_EQ(reloads.count(), named ? 0 : 1);
        EXPECT_EQ(filed(), after);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MemoTreeUnreadableFiledTest,
                         ::testing::ValuesIn(quorlin::test::undecodableCases<UnreadableFiledCase>("OpenAtStart",
                                                                                                  "Unfolded")),
                         quorlin::test::CaseNames());

} // namespace
} // namespace quorlin::ui::sidebar::test
