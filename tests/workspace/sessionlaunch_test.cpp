#include "workspace/sessionlaunch.h"

#include "capture/composerdrafts.h"
#include "recordsfixture.h"
#include "sessionfixtures.h"
#include "support/manualdelayedcalls.h"
#include "windowfixtures.h"
#include "workspace/tabtitle.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace quorlin::workspace {
namespace {

using Kind = RouteRef::Kind;
using test::chatTabState;
using test::groupOf;
using test::singlePaneWindow;
using test::strip;

// The launch's calls against a migrated database holding memo "live" (memo "gone" was stored
// and deleted), a session file in the support folder and a clock the test moves.
class SessionLaunchTest : public test::RecordsFixture {
protected:
    void SetUp() override
    {
        RecordsFixture::SetUp();
        storeLiveAndGoneMemos();
        m_path = QDir(tempPath()).filePath(SessionStore::fileName);
        m_workspace = std::make_unique<Workspace>(m_notes);
        m_workspace->setComposerDrafts(m_drafts);
        m_store = std::make_unique<SessionStore>(m_path, m_clock);
    }

    QList<WindowId> restoreAtLaunch()
    {
        return restoreSessionFile(*m_workspace, m_path,
                                  recordRouteResolver(*m_sources, *m_wikis, *m_conversations, m_notes));
    }

    void writeSession(const SessionSnapshot &snapshot)
    {
        ASSERT_TRUE(m_store->write(snapshot, m_path));
    }

    QByteArray fileBytes() const
    {
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString m_path;
    test::ManualDelayedCalls m_clock;
    capture::ComposerDrafts m_drafts;
    std::unique_ptr<Workspace> m_workspace;
    std::unique_ptr<SessionStore> m_store;
};

TEST_F(SessionLaunchTest, RestoresThroughTheRecordsAndSavesOnlyAfterARealChange)
{
    const TabState memo{QUuid::createUuid(), RouteRef(Kind::source, "live"), {}, "회의"};
    const TabState deleted{QUuid::createUuid(), RouteRef(Kind::source, "gone"), {}, "지운 메모"};
    const QUuid torn = QUuid::createUuid();
    SessionSnapshot session;
    session.windows = {singlePaneWindow(WindowId::main().raw, {memo, deleted}, QRectF(0, 0, 1400, 900)),
                       singlePaneWindow(torn, {chatTabState("c")}, QRectF(40, 40, 600, 400))};
    session.drafts.insert(QStringLiteral("k"), {QStringLiteral("메모 초안"), {}, false});
    writeSession(session);
    const QByteArray written = fileBytes();

    EXPECT_EQ(restoreAtLaunch(), QList<WindowId>{WindowId(torn)});
    saveSessionOnChange(*m_workspace, *m_store);

    const PaneTabs &mainPane = *m_workspace->window(WindowId::main())->activePaneTabs();
    ASSERT_EQ(mainPane.group().tabs.size(), 2);
    ASSERT_NE(mainPane.group().tabs.first().route.sourceRecord(), nullptr);
    EXPECT_EQ(mainPane.group().tabs.first().route.sourceRecord()->title, "회의 live");
    // The deleted memo's tab shows all memos, as a tab does when its memo is deleted.
    EXPECT_EQ(mainPane.group().tabs.last().route, AppRoute::memories(LibraryItem::all()));
    EXPECT_EQ(m_workspace->pendingReopen(), QList<WindowId>{WindowId(torn)});
    EXPECT_EQ(m_drafts.draft(QStringLiteral("k")).text, "메모 초안");

    // The restore itself schedules nothing.
    m_clock.advance(10s);
    m_store->waitForWrites();
    EXPECT_EQ(fileBytes(), written);

    // A change of the workspace, then one of a draft: one save 0.4 s after the last.
    m_workspace->newTab(WindowId::main());
    m_clock.advance(200ms);
    m_drafts.setText(QStringLiteral("k"), QStringLiteral("고친 초안"));
    m_clock.advance(399ms);
    m_store->waitForWrites();
    EXPECT_EQ(fileBytes(), written);
    m_clock.advance(1ms);
    m_store->waitForWrites();
    const std::optional<SessionSnapshot> saved = readSessionFile(m_path);
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, m_workspace->snapshot());
    EXPECT_EQ(saved->drafts.value(QStringLiteral("k")).text, "고친 초안");
}

// A tab restored from the session, or a tab a history step takes back, that names a
// conversation, memo or wiki page which is gone shows what the tab of a deleted thing shows: a
// new chat, the memo's folder (all memos when nothing tells the folder), the wiki list; with
// that place's title and no way back to the dead thing.
TEST_F(SessionLaunchTest, RoutesToGoneThingsLeadWhereTheTabsOfDeletedThingsGo)
{
    storage::Source memo = test::memoRecord(QStringLiteral("m1"), QStringLiteral("숙소 메모"));
    memo.folder = QStringLiteral("여행");
    const storage::Wiki page = test::wikiRecord(QStringLiteral("w1"), QStringLiteral("제주"));
    storage::Conversation conversation;
    conversation.id = QStringLiteral("c1");
    conversation.title = QStringLiteral("지난 대화");
    conversation.createdAt = conversation.updatedAt = test::routeTestTime(0);
    const struct {
        const char *name;
        AppRoute live;     // the route while the thing exists
        QString erase;     // deletes it
        AppRoute restored; // where its restored tab goes
        AppRoute replayed; // where going back to it goes
    } cases[] = {
        {"conversation", AppRoute::chat(QStringLiteral("c1")), QStringLiteral("DELETE FROM conversation WHERE id = 'c1'"),
         AppRoute::home(), AppRoute::home()},
        {"memo", AppRoute::source(memo), QStringLiteral("DELETE FROM source WHERE id = 'm1'"),
         AppRoute::memories(LibraryItem::all()), AppRoute::memories(LibraryItem::folder(QStringLiteral("여행")))},
        {"wiki page", AppRoute::wikiDetail(page), QStringLiteral("DELETE FROM wiki WHERE id = 'w1'"), AppRoute::wiki(),
         AppRoute::wiki()},
    };
    const WindowTabs::RouteResolver resolve = recordRouteResolver(*m_sources, *m_wikis, *m_conversations, m_notes);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        store(memo);
        store(page);
        ASSERT_TRUE(m_conversations->save(conversation).ok());

        // Back: a tab showed the thing, then the conversation list; the thing goes.
        WindowTabs window(groupOf({AppTab(c.live)}), m_notes);
        window.setResolveRoute(resolve);
        window.activePaneTabs()->changeGroup([](TabGroup &group) { group.tabs[0].pushRoute(AppRoute::convos()); });
        execute(c.erase);
        ASSERT_TRUE(window.goBack());
        const AppTab back = window.activePaneTabs()->group().tabs.first();
        EXPECT_EQ(back.route, c.replayed);
        EXPECT_EQ(back.title, tabTitle(c.replayed));
        EXPECT_TRUE(back.backStack.isEmpty());

        // Restore: a tab on the thing, and another whose back stack passes through it.
        const TabState onIt{QUuid::createUuid(), RouteRef::fromRoute(c.live),
                            {RouteRef(Kind::convos, {}), RouteRef::fromRoute(c.live)}, QStringLiteral("지운 것")};
        const TabState past{QUuid::createUuid(), RouteRef(Kind::convos, {}),
                            {RouteRef::fromRoute(c.live), RouteRef(Kind::wiki, {})}, QStringLiteral("전체 대화")};
        SessionSnapshot session;
        session.windows = {singlePaneWindow(WindowId::main().raw, {onIt, past})};
        writeSession(session);
        m_workspace = std::make_unique<Workspace>(m_notes);
        ASSERT_TRUE(restoreAtLaunch().isEmpty());
        const PaneTabs &pane = *m_workspace->window(WindowId::main())->activePaneTabs();
        ASSERT_EQ(pane.group().tabs.size(), 2);
        const AppTab restored = pane.group().tabs.first();
        EXPECT_EQ(restored.route, c.restored);
        EXPECT_EQ(restored.title, tabTitle(c.restored));
        EXPECT_TRUE(restored.backStack.isEmpty());
        const AppTab other = pane.group().tabs.last();
        EXPECT_EQ(other.route, AppRoute::convos());
        EXPECT_EQ(other.backStack, QList<AppRoute>{AppRoute::wiki()});
    }
}

TEST_F(SessionLaunchTest, AMissingOrUnusableFileLeavesTheStartWorkspace)
{
    SessionSnapshot otherVersion;
    otherVersion.version = 2;
    otherVersion.windows = {singlePaneWindow(WindowId::main().raw, {chatTabState("x")})};
    const struct {
        const char *name;
        std::optional<QByteArray> bytes;
    } files[] = {
        {"missing", std::nullopt},
        {"not JSON", QByteArray("{\"version\": 1, \"windows\": [")},
        {"another version", otherVersion.encoded()},
    };
    for (const auto &file : files) {
        SCOPED_TRACE(file.name);
        QFile::remove(m_path);
        if (file.bytes) {
            QFile out(m_path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(*file.bytes);
        }
        const WindowTabs *start = m_workspace->window(WindowId::main());

        EXPECT_TRUE(restoreAtLaunch().isEmpty());

        EXPECT_EQ(m_workspace->window(WindowId::main()), start);
        EXPECT_EQ(m_workspace->windows().size(), 1);
        EXPECT_EQ(strip(*start->activePaneTabs()), "[home]");
    }
}

// The only saved window cannot be rebuilt: pane B has no tab that can be shown (a deleted memo's
// tab shows the memo list now, so it is left with none at all). Its compose tab and draft used to
// be lost with it.
TEST_F(SessionLaunchTest, AComposeTabOfAnUnrebuildableWindowKeepsItsDraft)
{
    const QString key = QStringLiteral("FFFFFFFF-FFFF-4FFF-8FFF-FFFFFFFFFFF6");
    const TabState compose{QUuid::createUuid(), RouteRef(Kind::compose, key), {}, "새 메모"};
    const QUuid paneA = QUuid::createUuid(), paneB = QUuid::createUuid();
    SessionSnapshot session;
    session.windows = {{WindowId::main().raw, QRectF(0, 0, 1400, 900),
                        PaneTree::Layout::split(SplitAxis::horizontal,
                                                {PaneTree::Layout::leaf(PaneId(paneA)),
                                                 PaneTree::Layout::leaf(PaneId(paneB))},
                                                {0.5, 0.5}),
                        {{paneA, {compose}, compose.id}, {paneB, {}, std::nullopt}},
                        paneA}};
    session.drafts.insert(key, {QStringLiteral("회의록 초안"), {}, false});
    writeSession(session);

    EXPECT_TRUE(restoreAtLaunch().isEmpty());

    ASSERT_EQ(m_workspace->windows().size(), 1);
    const PaneTabs &pane = *m_workspace->window(WindowId::main())->activePaneTabs();
    EXPECT_EQ(strip(pane), "[home]새 메모");
    EXPECT_EQ(pane.group().tabs[1].id, compose.id);
    EXPECT_EQ(pane.group().tabs[1].route, AppRoute::compose(key));
    EXPECT_EQ(m_drafts.draft(key).text, "회의록 초안");
    EXPECT_TRUE(m_workspace->pendingFrames().isEmpty());
}

TEST_F(SessionLaunchTest, SaveSessionWritesAtOnceAndDropsThePendingSave)
{
    saveSessionOnChange(*m_workspace, *m_store);
    m_workspace->newTab(WindowId::main());
    m_clock.advance(100ms);

    saveSession(*m_workspace, *m_store);
    m_store->waitForWrites();
    const std::optional<SessionSnapshot> flushed = readSessionFile(m_path);
    ASSERT_TRUE(flushed);
    EXPECT_EQ(*flushed, m_workspace->snapshot());
    EXPECT_EQ(m_clock.waitingCount(), 0);
}

// A save still pending when the workspace goes would have nothing to snapshot; it must not run.
TEST_F(SessionLaunchTest, APendingSaveIsDroppedWhenTheWorkspaceGoes)
{
    writeSession(m_workspace->snapshot());
    const QByteArray written = fileBytes();
    saveSessionOnChange(*m_workspace, *m_store);
    m_workspace->newTab(WindowId::main());

    m_workspace.reset();
    m_clock.advance(1s);
    m_store->waitForWrites();
    EXPECT_EQ(fileBytes(), written);

    // The drafts outlive the workspace here; their callback does nothing now.
    m_drafts.setText(QStringLiteral("k"), QStringLiteral("x"));
    m_clock.advance(1s);
    m_store->waitForWrites();
    EXPECT_EQ(fileBytes(), written);
}

} // namespace
} // namespace quorlin::workspace
