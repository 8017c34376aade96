// The sidebar frame's own behaviour around its content: the wiki pages it reads and rereads
// (leaving out pages waiting for deletion), Return in the filter per tab, the search-everywhere
// row, the footer's status text and settings button, tab clicks, and the update banner against
// a feed served on 127.0.0.1 (shown for a newer build, gone once dismissed, opening the page).
#include "app/appupdater.h"
#include "app/undoabledeletion.h"
#include "platform/eventnames.h"
#include "platform/settings.h"
#include "support/eventpolls.h"
#include "support/localhttpserver.h"
#include "support/logcapture.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/controls/quorliniconbutton.h"
#include "ui/design/controls/quorlinsearchfield.h"
#include "ui/design/labels/spacedtext.h"
#include "support/heldqueue.h"
#include "ui/sidebar/sidebarconversationlist.h"
#include "ui/sidebar/sidebarconversationmodel.h"
#include "ui/sidebar/sidebarframe.h"
#include "ui/sidebar/sidebarlayout.h"
#include "ui/sidebar/sidebarmemomodel.h"
#include "ui/sidebar/sidebartextrow.h"
#include "ui/sidebar/sidebarrow.h"
#include "ui/sidebar/sidebartabs.h"
#include "ui/sidebar/sidebarwikirow.h"
#include "ui/sidebar/sidebarwikitree.h"
#include "ui/sidebar/updatebanner.h"

#include "sidebarfixture.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <httplib.h>

#include <gtest/gtest.h>

namespace quorlin::ui::sidebar::test {
namespace {

using platform::SidebarDestination;

class SidebarPanelTest : public SidebarFixture {
protected:
    storage::Wiki addWiki(const QString &title, int minutesAgo = 0)
    {
        storage::Wiki page;
        page.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        page.title = title;
        page.topicSlug = page.id.toLower();
        page.createdAt = page.updatedAt = QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo);
        EXPECT_TRUE(state().wikiRepository().dbQueue().write([&](storage::SqlConnection &db) {
            page.save(db);
        }).ok());
        return page;
    }
    std::unique_ptr<SidebarFrame> makeFrame()
    {
        SidebarFrame::Navigation navigation;
        navigation.select = [this](SidebarDestination destination) { m_selected.append(destination); };
        navigation.openWiki = [this](const storage::Wiki &page) { m_openedWikis.append(page.title); };
        navigation.searchMemos = [this](const QString &text) { m_memoSearches.append(text); };
        navigation.showPalette = [this](const QString &query) { m_paletteQueries.append(query); };
        navigation.openSettings = [this] { ++m_settingsOpened; };
        auto frame = std::make_unique<SidebarFrame>(m_layout, services(), std::move(navigation));
        frame->resize(240, 640);
        frame->show();
        QCoreApplication::processEvents();
        settleWikis(*frame->wikiTree());
        return frame;
    }
    static QStringList titles(const SidebarFrame &frame)
    {
        QStringList shown;
        for (const storage::Wiki &page : frame.wikiTree()->wikis())
            shown.append(page.title);
        return shown;
    }
    static QStringList conversationTitles(const SidebarFrame &frame)
    {
        QStringList shown;
        for (const SidebarConversationRow *row : frame.conversationList()->rows())
            shown.append(row->conversation().title);
        return shown;
    }
    static void submit(SidebarFrame &frame, const QString &text)
    {
        frame.setFilterText(text);
        QTest::keyClick(frame.filterField()->lineEdit(), Qt::Key_Return);
    }

    SidebarLayout m_layout;
    QList<SidebarDestination> m_selected;
    QStringList m_openedWikis;
    QStringList m_memoSearches;
    QStringList m_paletteQueries;
    int m_settingsOpened = 0;
};

TEST_F(SidebarPanelTest, WikiPagesFollowUpdatesAndPendingDeletions)
{
    addWiki(QStringLiteral("오래된"), 5);
    const storage::Wiki newer = addWiki(QStringLiteral("새것"), 1);
    auto frame = makeFrame();
    EXPECT_EQ(titles(*frame), (QStringList{QStringLiteral("새것"), QStringLiteral("오래된")}));

    addWiki(QStringLiteral("방금"), 0);
    platform::EventBus::instance().post(events::wikiUpdated);
    EXPECT_TRUE(quorlin::test::processEventsUntil(
        [&] { return titles(*frame).value(0) == QStringLiteral("방금"); }));

    // A page waiting for an undoable deletion leaves the tree as soon as the read is in.
    services().deleteWiki(newer);
    EXPECT_TRUE(quorlin::test::processEventsUntil(
        [&] { return !titles(*frame).contains(QStringLiteral("새것")); }));
    state().undoableDeletion().undo();
    EXPECT_TRUE(quorlin::test::processEventsUntil(
        [&] { return titles(*frame).contains(QStringLiteral("새것")); }));
}

TEST_F(SidebarPanelTest, ReturnInTheFilterFollowsTheTab)
{
    addWiki(QStringLiteral("여행 계획"));
    addWiki(QStringLiteral("여행 사진"));
    addWiki(QStringLiteral("독서 목록"));
    auto frame = makeFrame();

    // Tab clicks pick the tab and open its screen.
    for (SidebarTabItem *item : frame->tabs())
        if (item->destination() == SidebarDestination::wiki)
            item->click();
    EXPECT_EQ(frame->currentTab(), SidebarDestination::wiki);
    EXPECT_EQ(m_selected, QList<SidebarDestination>{SidebarDestination::wiki});
    m_selected.clear();

    submit(*frame, QStringLiteral("   "));
    EXPECT_TRUE(m_selected.isEmpty() && m_openedWikis.isEmpty());
    submit(*frame, QStringLiteral(" 독서 "));
    EXPECT_EQ(m_openedWikis, QStringList{QStringLiteral("독서 목록")});
    submit(*frame, QStringLiteral("여행")); // two matches
    submit(*frame, QStringLiteral("없음")); // none
    EXPECT_EQ(m_selected, (QList<SidebarDestination>{SidebarDestination::wiki, SidebarDestination::wiki}));

    frame->selectTab(SidebarDestination::memories);
    EXPECT_EQ(frame->filterText(), QString()); // a tab change clears the filter
    submit(*frame, QStringLiteral(" 영수증 "));
    EXPECT_EQ(m_memoSearches, QStringList{QStringLiteral("영수증")});

    frame->selectTab(SidebarDestination::convos);
    m_selected.clear();
    submit(*frame, QStringLiteral("회의"));
    EXPECT_EQ(m_selected, QList<SidebarDestination>{SidebarDestination::convos});
}

TEST_F(SidebarPanelTest, SearchEverywhereRowPaletteKeyAndFooter)
{
    auto frame = makeFrame();
    EXPECT_FALSE(frame->searchEverywhereRow()->isVisible());
    frame->setFilterText(QStringLiteral(" \t "));
    EXPECT_FALSE(frame->searchEverywhereRow()->isVisible());
    frame->setFilterText(QStringLiteral(" 회의록 "));
    EXPECT_TRUE(frame->searchEverywhereRow()->isVisible());
    EXPECT_EQ(frame->searchEverywhereRow()->text(), QStringLiteral("‘회의록’ 모든 곳에서 찾기"));
    frame->searchEverywhereRow()->onClick();
    frame->paletteKey()->click();
    EXPECT_EQ(m_paletteQueries, (QStringList{QStringLiteral("회의록"), QString()}));
    EXPECT_EQ(frame->paletteKey()->toolTip(), QStringLiteral("모든 것에서 찾기 (Ctrl+K)"));
    // The key sits inside the field, and gives way on the memos tab, where three create
    // buttons leave the field too narrow for it and the placeholder.
    EXPECT_TRUE(frame->filterField()->isAncestorOf(frame->paletteKey()));
    EXPECT_TRUE(frame->paletteKey()->isVisible());
    frame->selectTab(SidebarDestination::memories);
    QCoreApplication::processEvents();
    EXPECT_FALSE(frame->paletteKey()->isVisible());
    frame->selectTab(SidebarDestination::convos);
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame->paletteKey()->isVisible());

    frame->setModelStatus(app::ModelStatus::loading());
    EXPECT_TRUE(frame->statusText()->isVisible());
    EXPECT_EQ(frame->statusText()->text(), app::ModelStatus::loading().displayText());
    frame->setModelStatus(app::ModelStatus::ready());
    EXPECT_FALSE(frame->statusText()->isVisible());
    // A paused queue says why, whatever the models do.
    const QString paused = QStringLiteral("저장하지 못해 정리를 멈췄어요. 저장 공간을 확인해 주세요.");
    for (const app::ModelStatus &status : {app::ModelStatus::ready(), app::ModelStatus::loading()}) {
        frame->setModelStatus(status, paused);
        EXPECT_TRUE(frame->statusText()->isVisible());
        EXPECT_EQ(frame->statusText()->text(), paused);
    }
    // Cut at the sidebar's width, the whole text is the tooltip of the line under the pointer.
    QCoreApplication::processEvents();
    EXPECT_NE(frame->statusText()->shownText(), paused);
    const QPoint inLine = frame->statusText()->mapTo(frame.get(), frame->statusText()->rect().center());
    EXPECT_EQ(frame->childAt(inLine), frame->statusText());
    EXPECT_EQ(frame->statusText()->toolTip(), paused);
    frame->setModelStatus(app::ModelStatus::ready(), std::nullopt);
    EXPECT_FALSE(frame->statusText()->isVisible());
    EXPECT_EQ(frame->settingsButton()->accessibleName(), QStringLiteral("설정"));
    frame->settingsButton()->click();
    EXPECT_EQ(m_settingsOpened, 1);
}

QByteArray feedOf(const QString &build)
{
    return QStringLiteral("<?xml version=\"1.0\"?><rss><channel><item><version>2.0</version>"
                          "<build>%1</build><link>https://example.org/releases/2.0</link></item>"
                          "</channel></rss>")
        .arg(build)
        .toUtf8();
}

TEST_F(SidebarPanelTest, TheBannerShowsANewerBuildUntilItIsDismissed)
{
    // Before the server, so the server stops before the body its handler reads goes.
    QByteArray body = feedOf(QStringLiteral("121"));
    quorlin::test::LocalHttpServer server;
    server.server().Get("/feed.xml", [&body](const httplib::Request &, httplib::Response &response) {
        response.set_content(body.constData(), static_cast<size_t>(body.size()), "application/xml");
    });
    ASSERT_TRUE(server.start());
    QList<QUrl> opened;
    app::AppUpdater::Setup setup;
    setup.feedUrl = QStringLiteral("https://updates.example.org/feed.xml");
    setup.version = QStringLiteral("1.2");
    setup.build = QStringLiteral("120");
    setup.calls = &m_calls;
    setup.openUrl = [&opened](const QUrl &url) { opened.append(url); };
    const QString local = server.baseUrl();
    setup.fetch = [local](const QUrl &url, int idle) {
        return app::AppUpdater::fetchFeed(QUrl(local + url.path()), idle);
    };
    app::AppUpdater updater(std::move(setup));
    services().updater = &updater;
    auto frame = makeFrame();
    EXPECT_FALSE(frame->updateBanner());

    QSignalSpy finished(&updater, &app::AppUpdater::checkFinished);
    updater.start();
    ASSERT_TRUE(finished.wait(30000));
    UpdateBanner *banner = frame->updateBanner();
    ASSERT_TRUE(banner);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->headline()->text(), QStringLiteral("새 버전 2.0"));
    EXPECT_EQ(banner->body()->text(), QStringLiteral("패키지 관리자나 배포 페이지에서 새 버전을 받을 수 있어요."));
    EXPECT_EQ(banner->accessibleName(), QStringLiteral("새 버전 2.0이 나왔어요"));
    EXPECT_EQ(banner->closeButton()->toolTip(), QStringLiteral("이 버전은 알리지 않기"));
    // Above the footer, inside the frame's width.
    EXPECT_LT(banner->mapTo(frame.get(), QPoint(0, banner->height())).y(),
              frame->settingsButton()->mapTo(frame.get(), QPoint(0, 0)).y());
    EXPECT_LE(banner->mapTo(frame.get(), QPoint(banner->width(), 0)).x(), frame->width());

    banner->updateButton()->click();
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/releases/2.0"))});
    EXPECT_TRUE(frame->updateBanner()); // pressing "업데이트" does not hide it

    banner->closeButton()->click();
    EXPECT_EQ(app::AppUpdater::dismissedBuild(), QStringLiteral("121"));
    EXPECT_FALSE(frame->updateBanner());
    // It fades out, then goes with its room.
    EXPECT_TRUE(quorlin::test::processEventsUntil([&] { return frame->findChildren<UpdateBanner *>().isEmpty(); }));
    // A second frame (another window) does not show the dismissed build either.
    auto other = makeFrame();
    EXPECT_FALSE(other->updateBanner());
}

// What the conversation and wiki tabs show of their reads: nothing while the database is busy
// before the first read and nothing after a failed one (never "none yet"), the empty text for a
// read with no rows, the rows of one with rows.
TEST_F(SidebarPanelTest, ListsSayTheyAreEmptyOnlyAfterAReadWithNoRows)
{
    enum class Read { held, failed, empty, rows };
    // What a list shows: its rows' count, or the texts of its notes.
    const auto said = [](const QList<QWidget *> &items, qsizetype rows) {
        QStringList texts;
        for (QWidget *item : items) {
            if (auto *label = qobject_cast<design::PaddedLabel *>(item))
                texts.append(label->text());
            else if (auto *text = qobject_cast<design::SpacedText *>(item))
                texts.append(text->text());
        }
        if (rows > 0)
            texts.append(QStringLiteral("%1 rows").arg(rows));
        return texts;
    };
    const struct {
        const char *name;
        Read read;
        QStringList conversations;
        QStringList wikis;
    } cases[] = {
        {"before the first read", Read::held, {}, {}},
        {"a failed read", Read::failed, {}, {}},
        {"a read with no rows", Read::empty, {SidebarConversationList::emptyText}, {SidebarWikiTree::emptyText}},
        {"a read with rows", Read::rows, {QStringLiteral("오늘"), QStringLiteral("1 rows")}, {QStringLiteral("1 rows")}},
    };
    storage::DatabaseQueue &queue = state().wikiRepository().dbQueue();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto execute = [&queue](const QString &sql) {
            ASSERT_TRUE(queue.write([&sql](storage::SqlConnection &db) { db.execute(sql, {}); }).ok());
        };
        if (c.read == Read::failed) {
            execute(QStringLiteral("ALTER TABLE wiki RENAME TO wiki_moved"));
            execute(QStringLiteral("ALTER TABLE conversation RENAME TO conversation_moved"));
        }
        if (c.read == Read::rows) {
            addWiki(QStringLiteral("첫 페이지"));
            addConversation(state(), QStringLiteral("c1"), QStringLiteral("첫 대화"), QDateTime::currentDateTime());
        }
        quorlin::test::LogCapture log;
        std::optional<quorlin::test::HeldDatabaseQueue> busy;
        if (c.read == Read::held)
            busy.emplace(queue);
        SidebarFrame frame(m_layout, services(), {});
        const auto &conversations = frame.conversationList()->model();
        const auto &wikis = frame.wikiTree()->model();
        if (!busy) {
            EXPECT_TRUE(quorlin::test::processEventsUntil(
                [&] { return !conversations.isReading() && !wikis.isReading(); }));
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(said(frame.conversationList()->shownItems(), frame.conversationList()->rows().size()),
                  c.conversations);
        EXPECT_EQ(said(frame.wikiTree()->shownItems(), frame.wikiTree()->pageRows().size()), c.wikis);
        if (busy) {
            EXPECT_TRUE(conversations.isReading() && wikis.isReading());
            busy->release();
            EXPECT_FALSE(busy->outlastedTheLimit());
            EXPECT_TRUE(quorlin::test::processEventsUntil(
                [&] { return !conversations.isReading() && !wikis.isReading(); }));
        }
        if (c.read == Read::failed) {
            execute(QStringLiteral("ALTER TABLE wiki_moved RENAME TO wiki"));
            execute(QStringLiteral("ALTER TABLE conversation_moved RENAME TO conversation"));
        }
    }
}

// The window waits for what the frame reads while it is built, so the memo tree's first read
// begins only once the event loop turns; the wiki tree reads on a worker.
TEST_F(SidebarPanelTest, TheFrameReadsItsListsBeforeTheMemoTreeStartsReading)
{
    addWiki(QStringLiteral("첫 페이지"));
    addConversation(state(), QStringLiteral("c1"), QStringLiteral("첫 대화"), QDateTime::currentDateTime());
    SidebarFrame frame(m_layout, services(), {});
    const SidebarMemoModel &memos = frame.memoTree()->model();
    // The conversations and the wiki pages are being read as the frame is made; the memos wait
    // for the event loop.
    EXPECT_TRUE(frame.conversationList()->model().isReading());
    EXPECT_TRUE(frame.wikiTree()->model().isReading());
    EXPECT_EQ(m_reads.load(), 0);
    EXPECT_FALSE(memos.isReading() || memos.hasLoaded());
    EXPECT_TRUE(quorlin::test::processEventsUntil(
        [&] { return titles(frame) == QStringList{QStringLiteral("첫 페이지")}; }));
    EXPECT_TRUE(quorlin::test::processEventsUntil([&] { return conversationTitles(frame) == QStringList{QStringLiteral("첫 대화")}; }));
    EXPECT_TRUE(quorlin::test::processEventsUntil([&] { return memos.hasLoaded() && !memos.isReading(); }));
    EXPECT_EQ(m_reads.load(), 1); // the filed memos, the count and the first page at once
}

// Neither making the frame nor typing in its filter waits for the database: the conversations
// show once their reads are back.
TEST_F(SidebarPanelTest, TheFrameIsMadeAndFilteredWhileTheDatabaseIsBusy)
{
    const QDateTime now = QDateTime::currentDateTime();
    addConversation(state(), QStringLiteral("c1"), QStringLiteral("첫 대화"), now);
    addConversation(state(), QStringLiteral("c2"), QStringLiteral("다른 이야기"), now.addSecs(-60));
    std::unique_ptr<SidebarFrame> frame;
    {
        quorlin::test::HeldDatabaseQueue busy(state().conversationRepository().dbQueue());
        frame = std::make_unique<SidebarFrame>(m_layout, services(), SidebarFrame::Navigation{});
        frame->setFilterText(QStringLiteral("대화"));
        EXPECT_TRUE(frame->conversationList()->rows().isEmpty());
        busy.release();
        EXPECT_FALSE(busy.outlastedTheLimit()) << "the conversations were read on the GUI thread";
    }
    EXPECT_TRUE(quorlin::test::processEventsUntil(
        [&] { return conversationTitles(*frame) == QStringList{QStringLiteral("첫 대화")}; }));
    frame->setFilterText(QString());
    EXPECT_TRUE(quorlin::test::processEventsUntil([&] {
        return conversationTitles(*frame) == QStringList{QStringLiteral("첫 대화"), QStringLiteral("다른 이야기")};
    }));
}

} // namespace
} // namespace quorlin::ui::sidebar::test
