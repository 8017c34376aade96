// Every screen of the main window at the size the program opens it (1400 × 900), over a small
// library of memos, wiki pages and conversations, in both schemes. Each picture is checked for a
// clean layout and written when QUORLIN_SHOTS_DIR names a folder; scripts/shots copies the light
// ones into docs/images/ for the user guide.
#include "windowfixture.h"

#include "app/appstate.h"
#include "app/notefolderstore.h"
#include "platform/appcommands.h"
#include "platform/settings.h"
#include "platform/workpool.h"
#include "storage/appdatabase.h"
#include "storage/conversation.h"
#include "storage/databasequeue.h"
#include "storage/message.h"
#include "storage/notefolders.h"
#include "storage/source.h"
#include "storage/sourcenotefiles.h"
#include "storage/sourcerepository.h"
#include "storage/sqlconnection.h"
#include "storage/wiki.h"
#include "storage/wikilinks.h"
#include "storage/wikirepository.h"
#include "support/eventpolls.h"
#include "search/modelstatus.h"
#include "support/screenshots.h"
#include "ui/design/theme/appearance.h"
#include "ui/design/controlsfixture.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/onboarding/onboardingflow.h"
#include "ui/onboarding/onboardingstep.h"
#include "ui/onboarding/onboardingview.h"
#include "ui/palette/commandpaletteview.h"
#include "ui/palette/paletteindexstore.h"
#include "ui/palette/palettemodel.h"
#include "ui/palette/panefindbar.h"
#include "ui/settings/settingsshell.h"
#include "ui/window/panes/panearea.h"
#include "ui/window/panes/panefindhost.h"
#include "ui/window/panes/paneview.h"
#include "ui/window/routing/routeopener.h"
#include "workspace/apptab.h"
#include "workspace/tabgroup.h"
#include "workspace/windowtabs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <functional>

namespace quorlin::ui::window {
namespace {

using design::Appearance;
using design::AppearanceMode;
using workspace::AppRoute;
using workspace::AppTab;
using workspace::LibraryItem;

// Stored as the content of the memo "m-meeting", whose row in seedLibrary() has a null content.
// Its item "고객 인터뷰 일정 잡기" is what the memo, find and panes tests wait for, so a change of that
// wording has to be made in those waits too.
const QString meetingMemo = QStringLiteral(
    "# 3월 회의록\n\n예산과 일정을 정한 회의.\n\n## 정한 것\n\n- 출시는 **4월 둘째 주**\n- 회의록은 금요일까지 공유\n\n"
    "## 할 일\n\n- [x] 디자인 시안 모으기\n- [ ] 예산표 다시 보기\n- [ ] 고객 인터뷰 일정 잡기\n\n"
    "> 작게 나누어 자주 내보내기");
// Written through SourceNoteFiles as the note of "m-meeting", beside the memo's own text. It
// repeats the memo's two open tasks, so finding one of them on a screen does not tell the note
// from the memo.
const QString meetingNote = QStringLiteral(
    "# 3월 회의록\n\n출시 일정과 예산을 정한 회의의 정리예요.\n\n## 핵심\n\n- 출시: 4월 둘째 주\n"
    "- 회의록 공유: 매주 금요일\n\n## 다음 할 일\n\n- [ ] 예산표 다시 보기\n- [ ] 고객 인터뷰 일정 잡기\n\n#회의 #출시");
// The body of the page "w-jeju". It speaks of "애월 바닷가 민박" while the linked memo is titled "애월 민박
// 예약", and showsText() therefore cannot mistake this body for the linked memo's row.
const QString travelPage = QStringLiteral(
    "# 제주 여행\n\n올레길, 숙소, 교통을 한곳에 모은 제주 여행 위키예요.\n\n"
    "## 숙소\n\n- 애월 바닷가 민박: 조용하고 아침이 좋아요.\n- 서귀포 호텔은 **주말 가격**이 두 배예요.\n\n"
    "## 교통\n\n렌터카가 가장 편해요. 버스는 배차가 길어요.\n\n## 올레길\n\n7코스가 가장 예뻐요.");
// The assistant's message in "c-meeting". The chat and panes tests wait for "남은 일은", the opening
// of its last paragraph, which occurs in none of the other seeded texts.
const QString meetingAnswer = QStringLiteral(
    "지난 회의에서 정한 것은 세 가지예요.\n\n1. 출시는 **4월 둘째 주**로 정했어요.\n"
    "2. 회의록은 매주 금요일까지 공유해요.\n3. 예산표는 다음 회의 전에 다시 봐요.\n\n"
    "남은 일은 고객 인터뷰 일정 잡기예요.");

// Whether a shown widget in window shows text: a label's or button's text, a text view's, or
// the accessible name of a row that paints its own.
bool showsText(const QWidget &window, const QString &text)
{
    // The search goes through all descendants of the window but not the window itself. Visible
    // here is Qt's sense of the word: the widget and its parents are shown, though it may be
    // scrolled out of view or covered by another widget.
    for (const QWidget *widget : window.findChildren<QWidget *>()) {
        if (!widget->isVisible())
            continue;
        // The accessible name has to equal the text, while the texts below may merely contain it.
        // A fragment such as "남은 일은" is thus matched by a label, button or text view, and a full
        // title also by a row that paints itself.
        if (widget->accessibleName() == text)
            return true;
        if (const auto *label = qobject_cast<const QLabel *>(widget); label && label->text().contains(text))
            return true;
        if (const auto *label = qobject_cast<const design::PaddedLabel *>(widget); label && label->text().contains(text))
            return true;
        if (const auto *button = qobject_cast<const QAbstractButton *>(widget); button && button->text().contains(text))
            return true;
        if (const auto *view = qobject_cast<const QTextEdit *>(widget); view && view->toPlainText().contains(text))
            return true;
    }
    return false;
}

// Runs the loop until every text shows, so the screen's reads are back; then settles.
void waitUntilShown(const QWidget &window, const QStringList &texts)
{
    // The texts are waited for one after another, each with a wait of its own. A text that does
    // not come is recorded by name and the rest are still looked for, so one run reports all that
    // are absent. A text found early is not looked at again.
    for (const QString &text : texts)
        EXPECT_TRUE(quorlin::test::processEventsUntil([&] { return showsText(window, text); })) << text.toStdString();
    quorlin::test::drainPostedEvents();
}

// The window checked and saved as "guide-<name>".
void takeGuideShot(MainWindow &window, const QString &name, const QString &scheme,
          const quorlin::test::LayoutAllowances &more = {})
{
    // Lets the events already queued be handled first, such as the layout requests posted by the
    // caller's last change, so that the layout check measures the window after that change.
    QCoreApplication::processEvents();
    // The caller's allowances are added to those of the main window, not put in their place; the
    // find picture uses this to let its bar lie over the page.
    quorlin::test::checkAndSaveShot(window, QStringLiteral("guide-") + name, scheme,
                                    windowtest::mainWindowAllowances() + more);
}

// Runs shoot once per scheme, light first.
void inBothSchemes(const std::function<void(const QString &)> &shoot)
{
    // Both passes run inside one test, over one SetUp(), so the dark pass meets the library as the
    // light pass left it. A failed ASSERT in shoot leaves that pass alone: the other scheme is
    // still tried.
    for (const AppearanceMode mode : {AppearanceMode::light, AppearanceMode::dark}) {
        // Applied before shoot runs, because shoot builds its window itself: the window is made in
        // its scheme and is gone before the next scheme is applied.
        Appearance::shared().apply(mode);
        const QString scheme = mode == AppearanceMode::light ? QStringLiteral("light") : QStringLiteral("dark");
        // Names the scheme in the failures of this pass; the trace ends with the loop's body.
        SCOPED_TRACE(scheme.toStdString());
        shoot(scheme);
    }
}

// The program's look with every animation at its end, a caret that does not blink and the search
// models ready: nothing in a picture moves with the clock, so a screen draws the same picture
// each time (but for the times of day it shows).
class GuideShotsFixture : public windowtest::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // Built after the base fixture is up and, in TearDown(), destroyed before the base goes
        // down.
        m_look.emplace();
        // A caret that never blinks is drawn in every picture alike.
        m_flashTime = QApplication::cursorFlashTime();
        // Zero switches blinking off in Qt. The setting belongs to the whole application, hence
        // the old value kept for TearDown().
        QApplication::setCursorFlashTime(0);
    }
    // Called once the keychain holds what the test wants: the state reads it as it is made.
    void readyModels() { state().setModelStatus(search::ModelStatus::ready()); }
    void TearDown() override
    {
        // The screens read on workers, and a job may outlive the window that asked for it. Such
        // jobs are let finish before the look and the base fixture are taken down.
        platform::workPool().waitForDone();
        // inBothSchemes() ends in the dark scheme, and the appearance is shared by the whole
        // process: without this line the next test would start dark.
        Appearance::shared().apply(AppearanceMode::light);
        QApplication::setCursorFlashTime(m_flashTime);
        m_look.reset();
        WindowFixture::TearDown();
    }

    // An optional, so that SetUp() and TearDown() decide when the look begins and ends, not the
    // construction and destruction of the fixture object.
    std::optional<design::test::ProgramLook> m_look;
    // The application's flash time from before the test, put back by TearDown().
    int m_flashTime = 0;
};

// The tests over a signed-in user's library. SetUp() seeds it once per test; the tests then open
// their windows with opened(), wait for seeded texts, and save with shoot().
class GuideScreenshotsTest : public GuideShotsFixture {
protected:
    // The order matters: signIn() has to come before readyModels(), since that call reaches the
    // state, which reads the keychain as it is made. seedLibrary() comes last because it writes
    // through the state's own database and repositories.
    void SetUp() override
    {
        GuideShotsFixture::SetUp();
        signIn();
        readyModels();
        seedLibrary();
    }

    // Two memo folders with memos, a written memo with its note, wiki pages in two folders with
    // one full page, and two conversations, one of them answered with its references.
    void seedLibrary()
    {
        // The names have to match the folder column of the memos below.
        for (const QString &folder : {QStringLiteral("회의"), QStringLiteral("여행")})
            ASSERT_TRUE(storage::NoteFolders::create(locations(), folder, std::nullopt).ok());
        // The folders were created through storage directly, so the state's own folder list is
        // read again to take them in.
        state().noteFolders().reload(true);
        // One instant for the whole library: the times below are offsets from it, so the order of
        // the rows does not depend on how long seeding takes.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // A row of the table below. A null content stands for meetingMemo, and a null folder
        // leaves the memo outside the folders.
        struct Memo {
            const char *id;
            const char *title;
            const char *content;
            const char *folder;
            storage::SourceType type;
            // Turned into seconds when saved: 60 * 26 is 1560 minutes, or 26 hours, and gives an
            // offset of -93600 seconds.
            int minutesAgo;
        };
        // Newest first, from 5 minutes to 9 days ago. "장보기" is the oldest and lies in no folder;
        // shoot() waits for it as the last row of the sidebar's memo tab, so a memo added after it
        // changes what shoot() has to wait for.
        const Memo memos[] = {
            {"m-meeting", "3월 회의록", nullptr, "회의", storage::SourceType::note, 5},
            {"m-budget", "예산표 메모", "2분기 예산: 광고 30%, 인건비 50%, 기타 20%", "회의", storage::SourceType::note, 90},
            {"m-olle", "올레길 7코스 후기", "바다를 끼고 걷는 길. 외돌개에서 시작하면 좋다.", "여행",
             storage::SourceType::selectedText, 60 * 26},
            {"m-stay", "애월 민박 예약", "3박, 조식 포함. 체크인 오후 3시.", "여행", storage::SourceType::note, 60 * 50},
            {"m-book", "독서 메모", "좋은 문서는 독자가 무엇을 해야 하는지 첫 문단에서 알려 준다.", nullptr,
             storage::SourceType::selectedText, 60 * 24 * 4},
            {"m-shop", "장보기", "우유, 빵, 달걀, 사과", nullptr, storage::SourceType::note, 60 * 24 * 9},
        };
        ASSERT_TRUE(state().database().dbQueue().write([&](storage::SqlConnection &db) {
            for (const Memo &m : memos) {
                storage::Source memo;
                // The ids are plain ASCII, for which Latin-1 is enough; the Korean titles and
                // contents need fromUtf8 or they would come out garbled.
                memo.id = QString::fromLatin1(m.id);
                memo.type = m.type;
                memo.title = QString::fromUtf8(m.title);
                memo.content = m.content ? QString::fromUtf8(m.content) : meetingMemo;
                if (m.folder)
                    memo.folder = QString::fromUtf8(m.folder);
                // Concerns the two memos of selected text, "m-olle" and "m-book"; the notes keep
                // no application.
                if (m.type == storage::SourceType::selectedText)
                    memo.application = QStringLiteral("Firefox");
                memo.processingStatus = storage::ProcessingStatus::completed;
                memo.capturedAt = memo.createdAt = now.addSecs(-60 * m.minutesAgo);
                memo.save(db);
            }
        }).ok());
        // The records saved above lived inside the closure, so the memo is read back:
        // writeMarkdown() takes the record of the memo the note belongs to.
        std::optional<storage::Source> meeting = readMemo(QStringLiteral("m-meeting"));
        ASSERT_TRUE(meeting);
        ASSERT_TRUE(storage::SourceNoteFiles(state().sourceRepository())
                        .writeMarkdown(meetingNote, *meeting, storage::SourceRevisionReason::generation)
                        .ok());

        // A row of the page table, where a null folder again means none. The folder is just a
        // field of the page: "일" is not among the folders created above.
        struct Page {
            const char *id;
            const char *title;
            const char *summary;
            const char *folder;
        };
        // The order gives the ages: the first page is one hour old and the last five. "글쓰기 원칙" is
        // the oldest and the one page without a folder, and shoot() waits for it in the wiki tab.
        const Page pages[] = {
            {"w-jeju", "제주 여행", "올레길, 숙소, 교통", "여행"},
            {"w-busan", "부산 맛집", "돼지국밥과 밀면", "여행"},
            {"w-meetings", "회의 방식", "회의를 짧게 하는 법", "일"},
            {"w-launch", "4월 출시 준비", "일정, 예산, 인터뷰", "일"},
            {"w-reading", "글쓰기 원칙", "첫 문단에 할 일을", nullptr},
        };
        ASSERT_TRUE(state().database().dbQueue().write([&](storage::SqlConnection &db) {
            int order = 0;
            for (const Page &p : pages) {
                storage::Wiki page;
                page.id = QString::fromLatin1(p.id);
                page.title = QString::fromUtf8(p.title);
                page.topicSlug = page.id;
                page.summary = QString::fromUtf8(p.summary);
                if (p.folder)
                    page.folder = QString::fromUtf8(p.folder);
                page.markdownStatus = storage::MarkdownStatus::completed;
                // The counter is raised before it is used, so "w-jeju" gets -3600 seconds and
                // "w-reading" -18000.
                page.createdAt = page.updatedAt = now.addSecs(-3600 * ++order);
                page.save(db);
            }
            for (const char *memo : {"m-olle", "m-stay"})
                storage::NoteWikiLink::save(db, QString::fromLatin1(memo), QStringLiteral("w-jeju"), std::nullopt);
            storage::NoteWikiLink::save(db, QStringLiteral("m-meeting"), QStringLiteral("w-launch"), std::nullopt);
            // Run after the links are saved, so that the refresh finds them: two memos linked to
            // "w-jeju" and one to "w-launch". The other pages have no memo links.
            for (const char *page : {"w-jeju", "w-launch"})
                storage::WikiRepository::refreshMemberCount(db, QString::fromLatin1(page));
            // Relates the travel page to "부산 맛집", one of the two titles that the wiki page test
            // waits for.
            storage::WikiWikiLink::save(db, QStringLiteral("w-jeju"), QStringLiteral("w-busan"), 0.8,
                                        storage::WikiLinkKind::relatedTopic);
        }).ok());
        // As with the memo above, the stored record is read back because the page's body is
        // written against it.
        std::optional<storage::Wiki> jeju = readPage(QStringLiteral("w-jeju"));
        ASSERT_TRUE(jeju);
        ASSERT_TRUE(state().wikiRepository().writeMarkdown(travelPage, *jeju, storage::WikiRevisionReason::resynthesis).ok());

        ASSERT_TRUE(state().database().dbQueue().write([&](storage::SqlConnection &db) {
            const QList<std::pair<QString, QString>> talks = {{QStringLiteral("c-meeting"), QStringLiteral("회의에서 정한 것")},
                                                             {QStringLiteral("c-trip"), QStringLiteral("제주 숙소 고르기")}};
            for (int i = 0; i < talks.size(); ++i) {
                storage::Conversation talk;
                talk.id = talks[i].first;
                talk.title = talks[i].second;
                // The first conversation is 600 seconds old, the second 86400 + 600 = 87000. "제주
                // 숙소 고르기" is therefore the older one, the last row that shoot() expects in the
                // conversations tab.
                talk.createdAt = talk.updatedAt = now.addSecs(-60 * 60 * 24 * i - 600);
                talk.save(db);
            }
            storage::Message question;
            question.id = QStringLiteral("q1");
            question.conversationId = QStringLiteral("c-meeting");
            question.role = storage::MessageRole::user;
            question.content = QStringLiteral("지난 회의에서 정한 게 뭐였지?");
            question.createdAt = now.addSecs(-600);
            question.save(db);
            storage::Message reply;
            reply.id = QStringLiteral("a1");
            reply.conversationId = question.conversationId;
            reply.role = storage::MessageRole::assistant;
            reply.content = meetingAnswer;
            // References are written as kind and id, separated by commas. Both name records seeded
            // above, the meeting memo and the launch page.
            reply.sourceIds = QStringLiteral("memo:m-meeting,wiki:w-launch");
            // Ten seconds after the question, so that ordering by time puts the reply second.
            reply.createdAt = now.addSecs(-590);
            reply.save(db);
        }).ok());
    }

    // An absent row and a failed read both come back as nullopt, so the callers assert on the
    // result before using it.
    std::optional<storage::Source> readMemo(const QString &id)
    {
        // The init capture calls state() on the calling thread, as the closure is made; the
        // closure itself then touches just the database it was given.
        auto read = quorlin::test::besideTheWindows([&, &it = state()] { return it.database().dbQueue().read(
            [&](storage::SqlConnection &db) { return storage::SourceRepository::source(db, id); }); });
        return read.ok() ? read.value() : std::nullopt;
    }
    std::optional<storage::Wiki> readPage(const QString &id)
    {
        auto read = quorlin::test::besideTheWindows([&, &it = state()] { return it.database().dbQueue().read(
            [&](storage::SqlConnection &db) { return storage::WikiRepository::wiki(db, id); }); });
        return read.ok() ? read.value() : std::nullopt;
    }

    // A main window as the program opens it: at its own size, never resized here.
    std::unique_ptr<MainWindow> opened()
    {
        auto window = std::make_unique<MainWindow>(setup());
        window->show();
        // Made active by hand: after show() alone, activation is left to the platform and may come
        // late or not at all.
        QApplication::setActiveWindow(window.get());
        QCoreApplication::processEvents();
        // EXPECT and not ASSERT, because gtest's ASSERT macros need a function that returns void.
        EXPECT_EQ(window->size(), QSize(1400, 900)) << "the pictures show the window at its default size";
        return window;
    }

    // The main window's tabs live in the space, not in the window. A test can therefore arrange
    // them before a window is opened, as TabsAndPanes does.
    workspace::WindowTabs &tabs() { return *space().window(workspace::WindowId::main()); }

    // The window saved once its sidebar shows its tab's rows too, which are read on workers of
    // their own: the tab's last row of the library above.
    static void shoot(MainWindow &window, const QString &name, const QString &scheme,
                      const quorlin::test::LayoutAllowances &more = {})
    {
        QString last;
        // These texts mirror the tables of seedLibrary() and have to change with them.
        switch (window.sidebar()->currentTab()) {
        case platform::SidebarDestination::convos: last = QStringLiteral("제주 숙소 고르기"); break;
        case platform::SidebarDestination::memories: last = QStringLiteral("장보기"); break;
        case platform::SidebarDestination::wiki: last = QStringLiteral("글쓰기 원칙"); break;
        }
        // Searched in the sidebar alone: "장보기", for one, also stands in the memo library, and a
        // search of the whole window could end before the sidebar has its rows.
        waitUntilShown(*window.sidebar(), {last});
        takeGuideShot(window, name, scheme, more);
    }
};

// The home page with the sidebar's conversations, and an answered conversation.
TEST_F(GuideScreenshotsTest, HomeAndChat)
{
    inBothSchemes([&](const QString &scheme) {
        auto window = opened();
        window->routeOpener().openRoute(AppRoute::home());
        waitUntilShown(*window, {QStringLiteral("무엇이든 물어보세요"), QStringLiteral("제주 숙소 고르기")});
        shoot(*window, QStringLiteral("home"), scheme);

        window->routeOpener().openRoute(AppRoute::chat(QStringLiteral("c-meeting")));
        // The question says "정한 게" where the reply says "정한 것은", so the first text matches the
        // question alone and the second is needed to know that the reply is there.
        waitUntilShown(*window, {QStringLiteral("지난 회의에서 정한 게 뭐였지?"), QStringLiteral("남은 일은")});
        shoot(*window, QStringLiteral("chat"), scheme);
    });
}

// The memo library with the sidebar's memo tab, and a written memo in the rich editor.
TEST_F(GuideScreenshotsTest, MemoLibraryAndMemoPage)
{
    inBothSchemes([&](const QString &scheme) {
        auto window = opened();
        window->routeOpener().openRoute(AppRoute::memories(LibraryItem::all()));
        waitUntilShown(*window, {QStringLiteral("독서 메모"), QStringLiteral("장보기")});
        shoot(*window, QStringLiteral("library"), scheme);

        // The route carries a whole record and not an id, so the memo is read from the database
        // for each pass.
        std::optional<storage::Source> memo = readMemo(QStringLiteral("m-meeting"));
        ASSERT_TRUE(memo);
        window->routeOpener().openRoute(AppRoute::source(*memo));
        // "정리본 보기" is in none of the seeded texts: it has to come from the page's own controls,
        // while the first text comes from the memo.
        waitUntilShown(*window, {QStringLiteral("고객 인터뷰 일정 잡기"), QStringLiteral("정리본 보기")});
        shoot(*window, QStringLiteral("memo"), scheme);
    });
}

// The wiki list by folder with the sidebar's wiki tab, and a full page.
TEST_F(GuideScreenshotsTest, WikiListAndPage)
{
    inBothSchemes([&](const QString &scheme) {
        auto window = opened();
        window->routeOpener().openRoute(AppRoute::wiki());
        waitUntilShown(*window, {QStringLiteral("4월 출시 준비"), QStringLiteral("글쓰기 원칙")});
        shoot(*window, QStringLiteral("wiki-list"), scheme);

        std::optional<storage::Wiki> page = readPage(QStringLiteral("w-jeju"));
        ASSERT_TRUE(page);
        window->routeOpener().openRoute(AppRoute::wikiDetail(*page));
        // Both are titles of other records, a memo linked to the page and a page related to it.
        // Neither is in travelPage, so the body alone does not end the wait.
        waitUntilShown(*window, {QStringLiteral("애월 민박 예약"), QStringLiteral("부산 맛집")});
        shoot(*window, QStringLiteral("wiki-page"), scheme);
    });
}

// The palette over the window with a query, and find in the pane of an open memo.
TEST_F(GuideScreenshotsTest, PaletteAndFind)
{
    inBothSchemes([&](const QString &scheme) {
        auto window = opened();
        // The query is given once the index has been built at least once, so that the palette has
        // records to search.
        ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return window->paletteIndex().generation() > 0; }));
        window->setShowPalette(true, QStringLiteral("회의"));
        ASSERT_TRUE(window->commandPalette());
        // Waits for three rows. Three seeded titles contain the query: the memo "3월 회의록", the page
        // "회의 방식" and the conversation "회의에서 정한 것".
        ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return window->commandPalette()->model().rowCount() > 2; }));
        shoot(*window, QStringLiteral("palette"), scheme);
        window->setShowPalette(false);

        std::optional<storage::Source> memo = readMemo(QStringLiteral("m-meeting"));
        ASSERT_TRUE(memo);
        window->routeOpener().openRoute(AppRoute::source(*memo));
        waitUntilShown(*window, {QStringLiteral("고객 인터뷰 일정 잡기")});
        PaneView *pane = window->paneTree()->paneView(tabs().activePane());
        ASSERT_TRUE(pane);
        // The command names no window or pane, so the check below, that this pane's field is
        // visible, also shows that it reached the active pane.
        platform::AppCommands::instance().find(platform::AppCommands::FindAction::show);
        QCoreApplication::processEvents();
        QLineEdit *field = pane->findHost().bar()->field();
        ASSERT_TRUE(field->isVisible());
        // Sent as key events that carry the character as their text, since QTest has no key for
        // Hangul.
        for (QChar c : QStringLiteral("회의"))
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
        platform::AppCommands::instance().find(platform::AppCommands::FindAction::next);
        QCoreApplication::processEvents();
        EXPECT_FALSE(pane->findHost().bar()->countLabel()->text().isEmpty());
        // The find bar floats over the page it searches, so its overlap is allowed by name.
        shoot(*window, QStringLiteral("find"), scheme, {.mayOverlap = {QStringLiteral("PaneFindBar")}});
    });
}

// Two panes side by side, each with its own tabs: a chat beside a memo and the wiki list.
TEST_F(GuideScreenshotsTest, TabsAndPanes)
{
    std::optional<storage::Source> memo = readMemo(QStringLiteral("m-meeting"));
    ASSERT_TRUE(memo);
    std::optional<storage::Wiki> page = readPage(QStringLiteral("w-jeju"));
    ASSERT_TRUE(page);
    AppTab chat(AppRoute::chat(QStringLiteral("c-meeting")));
    chat.title = QStringLiteral("회의에서 정한 것");
    AppTab home(AppRoute::home());
    home.title = QStringLiteral("새 대화");
    // The second argument names the group's selected tab, so the chat is in front although the
    // home tab stands first. The titles are set by hand because no window is open yet.
    tabs().setActiveGroup(workspace::TabGroup({home, chat}, chat.id));
    AppTab memoTab(AppRoute::source(*memo));
    memoTab.title = memo->displayTitle();
    AppTab pageTab(AppRoute::wikiDetail(*page));
    pageTab.title = page->title;
    // The second pane goes on the trailing side with the memo selected; the wiki page stays behind
    // it as a tab.
    ASSERT_TRUE(tabs().split(tabs().activePane(), workspace::SplitEdge::trailing,
                             workspace::TabGroup({memoTab, pageTab}, memoTab.id)));
    inBothSchemes([&](const QString &scheme) {
        auto window = opened();
        // The tabs are arranged once for both passes, so this also checks that closing the light
        // window left the two panes in place.
        ASSERT_EQ(tabs().tree().leaves().size(), 2);
        // One text from the selected tab of each pane, so that neither side is saved while it
        // still loads.
        waitUntilShown(*window, {QStringLiteral("남은 일은"), QStringLiteral("고객 인터뷰 일정 잡기")});
        shoot(*window, QStringLiteral("panes"), scheme);
    });
}

// A new memo in its compose tab, with the rich editor's format toolbar.
TEST_F(GuideScreenshotsTest, NewMemo)
{
    inBothSchemes([&](const QString &scheme) {
        auto window = opened();
        window->routeOpener().openNewMemoTab();
        QCoreApplication::processEvents();
        // Takes the focused widget instead of searching for an editor, so the test also fails when
        // the caret is put elsewhere.
        auto *editor = window->focusWidget() ? qobject_cast<QTextEdit *>(window->focusWidget()) : nullptr;
        ASSERT_TRUE(editor) << "a new memo tab puts the caret in its editor";
        for (QChar c : QStringLiteral("오늘 배운 것"))
            QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(c), Qt::NoModifier);
        waitUntilShown(*window, {QStringLiteral("오늘 배운 것")});
        shoot(*window, QStringLiteral("new-memo"), scheme);
    });
}

// The drop target over the window while files are dragged onto it.
TEST_F(GuideScreenshotsTest, Import)
{
    inBothSchemes([&](const QString &scheme) {
        auto window = opened();
        window->routeOpener().openRoute(AppRoute::memories(LibraryItem::all()));
        waitUntilShown(*window, {QStringLiteral("독서 메모")});
        // Set directly, with no drag under way: the picture shows how the drop target looks and
        // does not exercise the drag events.
        window->setDragOver(true);
        shoot(*window, QStringLiteral("import"), scheme);
        window->setDragOver(false);
    });
}

// The settings page over the window.
TEST_F(GuideScreenshotsTest, Settings)
{
    inBothSchemes([&](const QString &scheme) {
        auto window = opened();
        window->openSettings();
        ASSERT_TRUE(window->settingsShell());
        // The title is read from the shell itself, so the wait holds whatever the page is called.
        waitUntilShown(*window, {window->settingsShell()->titleLabel()->text()});
        takeGuideShot(*window, QStringLiteral("settings"), scheme);
    });
}

// The first-run card over the window of a new user: its first step, and its last, which signs
// in.
class GuideOnboardingScreenshotsTest : public GuideShotsFixture {
protected:
    // Neither signs in nor seeds: the first-run card is meant for a user who has done nothing yet,
    // and its last step still has a sign-in to offer.
    void SetUp() override
    {
        GuideShotsFixture::SetUp();
        readyModels();
    }
};

TEST_F(GuideOnboardingScreenshotsTest, FirstAndLastStep)
{
    inBothSchemes([&](const QString &scheme) {
        // The step is kept in the settings, and the light pass ends on the last one. Without this
        // line the dark pass would not start from the welcome step.
        platform::Settings::setValue(QStringLiteral("onboardingStepID"), QStringLiteral("welcome"));
        auto window = std::make_unique<MainWindow>(setup());
        window->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(window->size(), QSize(1400, 900));
        onboarding::OnboardingView *card = window->gateCard();
        ASSERT_TRUE(card);
        ASSERT_TRUE(window->gateLayer()->isVisible());
        ASSERT_EQ(card->flow().currentStep(), onboarding::OnboardingStep::welcome);
        quorlin::test::drainPostedEvents();
        takeGuideShot(*window, QStringLiteral("onboarding"), scheme);
        // No events are run between the steps, so goNext() has to move the flow on within the call
        // itself.
        while (card->flow().currentStep() != onboarding::OnboardingStep::ready)
            card->flow().goNext();
        waitUntilShown(*window, {QStringLiteral("Google 계정으로 계속")});
        takeGuideShot(*window, QStringLiteral("sign-in"), scheme);
    });
}

} // namespace
} // namespace quorlin::ui::window
