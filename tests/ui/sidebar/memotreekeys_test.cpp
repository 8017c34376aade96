#include "app/unsavededits.h"
#include "platform/eventnames.h"
#include "storage/notefolders.h"
#include "ui/sidebar/sidebarmemorow.h"
#include "ui/sidebar/sidebarmemotree.h"

#include "sidebarfixture.h"
#include "support/eventpolls.h"

#include <QApplication>
#include <QFile>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace quorlin::ui::sidebar::test {
namespace {

// The memo tree's keys, its folder deletion and its two alerts, in a real window over the real
// store, database and notes folder. Which window is active comes through the services' seam.
class MemoTreeKeysTest : public SidebarFixture {
protected:
    void SetUp() override
    {
        SidebarFixture::SetUp();
        m_window = std::make_unique<QWidget>();
        m_window->resize(300, 600);
        m_other = std::make_unique<QWidget>();
        services().activeWindow = [this] { return m_active; };
    }
    void TearDown() override
    {
        m_window.reset();
        m_other.reset();
        SidebarFixture::TearDown();
    }

    SidebarMemoTree *makeTree()
    {
        auto *tree = new SidebarMemoTree(services(), m_window.get());
        tree->resize(260, 600);
        tree->onOpenSource = [this](const storage::Source &source) {
            m_opened.append(source.displayTitle());
            m_suppressedAtOpen.append(app::EditorFocusSuppression::isSuppressed());
        };
        tree->onOpenFolder = [this](const QString &path) { m_openedFolders.append(path); };
        settleTree(*tree);
        return tree;
    }
    // Sends key to the tree; true when the tree took it.
    static bool press(SidebarMemoTree &tree, int key)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&tree, &event);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return event.isAccepted();
    }
    void activate(QWidget *window)
    {
        m_active = window;
        QEvent event(QEvent::WindowActivate);
        QApplication::sendEvent(window, &event);
    }
    // A memo whose recorded note file does not exist.
    storage::Source memoWithoutFile(const QString &title)
    {
        storage::Source source = addMemo(state(), title);
        source.markdownPath = QStringLiteral("notes/") + title + QStringLiteral(".md");
        EXPECT_TRUE(state().sourceRepository().dbQueue().write([&](storage::SqlConnection &db) {
            source.save(db);
        }).ok());
        return source;
    }
    bool refreshed()
    {
        folders().refresh();
        return quorlin::test::processEventsUntil([this] { return !folders().isRefreshing(); });
    }
    static QAbstractButton *button(QMessageBox &box, const QString &text)
    {
        for (QAbstractButton *candidate : box.buttons())
            if (candidate->text() == text)
                return candidate;
        return nullptr;
    }

    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<QWidget> m_other;
    QWidget *m_active = nullptr;
    QStringList m_opened;
    QList<bool> m_suppressedAtOpen;
    QStringList m_openedFolders;
};

// Folders A (holding A/B and memo a1) and C (holding c1), root memos r1 (newer) and r2.
TEST_F(MemoTreeKeysTest, ArrowsWalkTheVisibleRowsAndOpenMemos)
{
    makeFolders(state(), {QStringLiteral("A/B"), QStringLiteral("C")});
    addMemo(state(), QStringLiteral("a1"), QStringLiteral("A"));
    addMemo(state(), QStringLiteral("c1"), QStringLiteral("C"));
    addMemo(state(), QStringLiteral("r1"), std::nullopt, storage::ProcessingStatus::completed, 1);
    addMemo(state(), QStringLiteral("r2"), std::nullopt, storage::ProcessingStatus::completed, 2);
    SidebarMemoTree *tree = makeTree();
    const auto title = [tree](const QString &id) -> QString {
        if (id.startsWith(u'f'))
            return id;
        for (const QList<storage::Source> &group : tree->filed())
            for (const storage::Source &source : group)
                if (source.id == id.mid(2))
                    return QStringLiteral("m:") + source.displayTitle();
        for (const storage::Source &source : tree->rootMemos())
            if (source.id == id.mid(2))
                return QStringLiteral("m:") + source.displayTitle();
        return QStringLiteral("?");
    };

    struct Step {
        int key;
        bool handled;
        QString cursor; // after the key, "f:" + path or "m:" + title
        QString opened; // the memo opened by the key, if any
        QStringList expanded;
    };
    const QList<Step> steps = {
        {Qt::Key_Down, true, "f:A", "", {}},
        {Qt::Key_Right, true, "f:A", "", {"A"}},         // opens only
        {Qt::Key_Right, true, "f:A/B", "", {"A"}},       // enters
        {Qt::Key_Right, true, "f:A/B", "", {"A", "A/B"}},
        {Qt::Key_Right, true, "m:a1", "a1", {"A", "A/B"}}, // empty folder: the next row
        {Qt::Key_Down, true, "f:C", "", {"A", "A/B"}},
        {Qt::Key_Left, true, "f:C", "", {"A", "A/B"}},   // top level, collapsed: stays
        {Qt::Key_Up, true, "m:a1", "a1", {"A", "A/B"}},
        {Qt::Key_Left, true, "f:A", "", {"A", "A/B"}},   // a memo goes to its folder
        {Qt::Key_Down, true, "f:A/B", "", {"A", "A/B"}},
        {Qt::Key_Left, true, "f:A/B", "", {"A"}},        // closes
        {Qt::Key_Left, true, "f:A", "", {"A"}},          // to the parent
        {Qt::Key_Left, true, "f:A", "", {}},
        {Qt::Key_Up, true, "f:A", "", {}},               // first row: stays
        {Qt::Key_Down, true, "f:C", "", {}},
        {Qt::Key_Down, true, "m:r1", "r1", {}},
        {Qt::Key_Down, true, "m:r2", "r2", {}},
        {Qt::Key_Down, true, "m:r2", "r2", {}},          // last row: stays, opens again
        {Qt::Key_Left, false, "m:r2", "", {}},           // a root memo passes the key on
        {Qt::Key_Right, false, "m:r2", "", {}},
        {Qt::Key_Return, true, "m:r2", "r2", {}},
    };
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const Step &step = steps.at(i);
        SCOPED_TRACE(i);
        m_opened.clear();
        EXPECT_EQ(press(*tree, step.key), step.handled);
        // An opened folder's memos are read off the GUI thread.
        settleTree(*tree);
        ASSERT_TRUE(tree->cursor());
        EXPECT_EQ(title(*tree->cursor()), step.cursor);
        EXPECT_EQ(m_opened, step.opened.isEmpty() ? QStringList{} : QStringList{step.opened});
        QStringList expanded(folders().expanded().begin(), folders().expanded().end());
        expanded.sort();
        EXPECT_EQ(expanded, step.expanded);
    }
    // Moving onto a memo suppressed the editor focus before opening it; Return did not need to.
    EXPECT_TRUE(m_suppressedAtOpen.first());

    // Return on a folder opens it; a cursor on a row that went away counts as none.
    press(*tree, Qt::Key_Up);
    press(*tree, Qt::Key_Up);
    press(*tree, Qt::Key_Up);
    ASSERT_EQ(tree->cursor(), QStringLiteral("f:A"));
    EXPECT_TRUE(press(*tree, Qt::Key_Return));
    EXPECT_EQ(m_openedFolders, QStringList{QStringLiteral("A")});
    ASSERT_TRUE(storage::NoteFolders::deleteFolder(QStringLiteral("A"), state().sourceRepository()).isRemoved());
    folders().reload(true);
    tree->reload();
    settleTree(*tree);
    m_opened.clear();
    EXPECT_TRUE(press(*tree, Qt::Key_Up)); // from none, up goes to the last row
    EXPECT_EQ(m_opened, QStringList{QStringLiteral("r2")});
}

TEST_F(MemoTreeKeysTest, FilteringPromptsAndRenamesKeepTheirKeys)
{
    makeFolders(state(), {QStringLiteral("기획")});
    addMemo(state(), QStringLiteral("기록"));
    SidebarMemoTree *tree = makeTree();
    EXPECT_FALSE(press(*tree, Qt::Key_A));

    // No cursor yet: Return and F2 pass on.
    EXPECT_FALSE(press(*tree, Qt::Key_Return));
    EXPECT_FALSE(press(*tree, Qt::Key_F2));
    ASSERT_TRUE(press(*tree, Qt::Key_Down));
    ASSERT_EQ(tree->cursor(), QStringLiteral("f:기획"));

    tree->setFilterText(QStringLiteral("기"));
    for (int key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right}) {
        EXPECT_FALSE(press(*tree, key)) << key;
        EXPECT_EQ(tree->cursor(), QStringLiteral("f:기획"));
    }
    EXPECT_TRUE(press(*tree, Qt::Key_Return));
    EXPECT_EQ(m_openedFolders, QStringList{QStringLiteral("기획")});

    // F2 on a folder opens the rename prompt with its name; while it is open the tree takes no key.
    EXPECT_TRUE(press(*tree, Qt::Key_F2));
    QInputDialog *prompt = tree->folderPrompt();
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->windowTitle(), QStringLiteral("폴더 이름 바꾸기"));
    EXPECT_EQ(prompt->textValue(), QStringLiteral("기획"));
    EXPECT_FALSE(press(*tree, Qt::Key_Return));
    EXPECT_FALSE(press(*tree, Qt::Key_F2));
    prompt->setTextValue(QStringLiteral("a/b"));
    prompt->accept();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settleFolderWork();
    EXPECT_EQ(folders().folders(), QStringList{QStringLiteral("a b")});

    // F2 on a memo edits its title in its row; meanwhile the tree takes no key.
    tree->setFilterText(QString());
    ASSERT_TRUE(press(*tree, Qt::Key_Down));
    ASSERT_TRUE(press(*tree, Qt::Key_Down));
    ASSERT_TRUE(press(*tree, Qt::Key_F2));
    ASSERT_EQ(tree->memoRows().size(), 1);
    EXPECT_TRUE(tree->memoRows().first()->isRenaming());
    EXPECT_FALSE(press(*tree, Qt::Key_Up));
    EXPECT_FALSE(press(*tree, Qt::Key_F2));
}

// The tree only trims; the folder rules clean, refuse or number the name.
TEST_F(MemoTreeKeysTest, PromptNamesAreCleanedRefusedOrNumbered)
{
    makeFolders(state(), {QStringLiteral("기획"), QStringLiteral("회의")});
    SidebarMemoTree *tree = makeTree();
    struct Case {
        const char *typed;
        std::optional<QString> renaming;
        QString made;                  // the folder that appears; empty: none
        std::optional<QString> error;
    };
    const QString refused = QStringLiteral("폴더 이름으로 쓸 수 없어요.");
    const QList<Case> cases = {
        {"   ", std::nullopt, QString(), std::nullopt},
        {".", std::nullopt, QString(), refused},
        {"..", std::nullopt, QString(), refused},
        {"a/b", std::nullopt, QStringLiteral("a b"), std::nullopt},
        {"기획", QStringLiteral("회의"), QStringLiteral("기획 2"), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        const QStringList before = folders().folders();
        if (c.renaming)
            tree->context().onRename(*c.renaming);
        else
            tree->promptForNewFolder();
        ASSERT_TRUE(tree->folderPrompt());
        tree->folderPrompt()->setTextValue(QString::fromUtf8(c.typed));
        tree->folderPrompt()->accept();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settleFolderWork();
        QStringList added = folders().folders();
        for (const QString &path : before)
            added.removeAll(path);
        EXPECT_EQ(added, c.made.isEmpty() ? QStringList{} : QStringList{c.made});
        EXPECT_EQ(folders().lastError(), c.error);
        folders().setLastError(std::nullopt);
    }
}

TEST_F(MemoTreeKeysTest, DeletionNamesWhatKeptTheFolderAndOnlyTheActiveWindowSays)
{
    makeFolders(state(), {QStringLiteral("회의")});
    const storage::Source memo = addMemo(state(), QStringLiteral("회의록"), QStringLiteral("회의"));
    QFile foreign(QDir(state().locations().notesDirectory()).filePath(QStringLiteral("회의/mine.txt")));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.close();
    SidebarMemoTree *tree = makeTree();
    m_active = m_other.get();

    tree->context().onDelete(QStringLiteral("회의"));
    auto *confirm = m_window->findChild<QMessageBox *>();
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->text(), QStringLiteral("‘회의’ 폴더를 지울까요?"));
    EXPECT_EQ(confirm->informativeText(), QStringLiteral("안의 메모는 지우지 않고 한 칸 위 폴더로 꺼내요."));
    button(*confirm, QStringLiteral("폴더 지우기"))->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settleFolderWork();

    EXPECT_EQ(folderOf(memo.id), std::nullopt);
    EXPECT_EQ(folders().folders(), QStringList{QStringLiteral("회의")});
    EXPECT_EQ(folders().lastError(), QStringLiteral(
        "메모는 위 폴더로 꺼냈지만, 앱이 모르는 파일이 남아 있어 폴더는 지우지 않았어요."));
    // Another window has the keyboard: the alert waits for this one.
    EXPECT_FALSE(tree->failureAlert());
    activate(m_window.get());
    ASSERT_TRUE(tree->failureAlert());
    EXPECT_EQ(tree->failureAlert()->text(), QStringLiteral("폴더 작업을 마치지 못했어요"));
    tree->failureAlert()->buttons().first()->click();
    EXPECT_EQ(folders().lastError(), std::nullopt);
}

TEST_F(MemoTreeKeysTest, VanishedFilesAlertWaitsForTheWindowAndActsOnTheAnswer)
{
    for (const char *title : {"하나", "둘", "셋"})
        memoWithoutFile(QString::fromUtf8(title));
    SidebarMemoTree *tree = makeTree();
    m_active = m_other.get();
    ASSERT_TRUE(refreshed());
    ASSERT_EQ(folders().missingSourceIds().size(), 3);
    EXPECT_FALSE(tree->vanishedAlert());

    activate(m_window.get());
    QMessageBox *alert = tree->vanishedAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), QStringLiteral("파일 관리자에서 정리본 3개가 사라졌어요"));
    EXPECT_EQ(alert->informativeText(), SidebarMemoTree::vanishedMessage);
    QStringList labels;
    for (QAbstractButton *candidate : alert->buttons())
        labels.append(candidate->text());
    labels.sort();
    QStringList expected{QStringLiteral("앱에서도 지우기"), QStringLiteral("정리본 다시 만들기"),
                         QStringLiteral("나중에")};
    expected.sort();
    EXPECT_EQ(labels, expected);

    // Put off: not offered again; a new vanished file brings the alert back for it alone.
    button(*alert, QStringLiteral("나중에"))->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(folders().missingSourceIds().isEmpty());
    EXPECT_FALSE(tree->vanishedAlert());
    const storage::Source fourth = memoWithoutFile(QStringLiteral("넷"));
    ASSERT_TRUE(refreshed());
    ASSERT_TRUE(tree->vanishedAlert());
    EXPECT_EQ(tree->vanishedAlert()->text(), QStringLiteral("파일 관리자에서 정리본 1개가 사라졌어요"));

    // No processing queue yet: rebuilding clears the note path and closes the alert.
    button(*tree->vanishedAlert(), QStringLiteral("정리본 다시 만들기"))->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(tree->vanishedAlert());
    // The store does it on a worker.
    const auto stored = [this](const QString &id) {
        return quorlin::test::besideTheWindows([&] {
            auto read = state().sourceRepository().dbQueue().read(
                [&](storage::SqlConnection &db) { return storage::SourceRepository::source(db, id); });
            return read.ok() ? read.value() : std::nullopt;
        });
    };
    EXPECT_TRUE(quorlin::test::processEventsUntil([&] {
        const std::optional<storage::Source> memo = stored(fourth.id);
        return memo && !memo->markdownPath;
    }));

    // Deleting from the program as well removes the memo.
    const storage::Source fifth = memoWithoutFile(QStringLiteral("다섯"));
    ASSERT_TRUE(refreshed());
    ASSERT_TRUE(tree->vanishedAlert());
    button(*tree->vanishedAlert(), QStringLiteral("앱에서도 지우기"))->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(tree->vanishedAlert());
    EXPECT_TRUE(quorlin::test::processEventsUntil([&] { return !stored(fifth.id); }));
}

} // namespace
} // namespace quorlin::ui::sidebar::test
