// The wiki page's state without widgets: reload order and its failures, the toolbar and status
// line, the placeholders, hand editing, the rebuild outcomes and the history.
#include "platform/workpool.h"
#include "wikipagefixture.h"

#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "support/casenames.h"
#include "support/eventpolls.h"
#include "support/heldqueue.h"
#include "support/logcapture.h"
#include "support/storagefailure.h"
#include "support/undecodablevalues.h"
#include "ui/design/containers/destructivequestion.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QFile>
#include <QSignalSpy>
#include <QThreadPool>
#include <QUuid>

#include <atomic>

using namespace std::chrono_literals;

namespace quorlin::ui::wiki::test {
namespace {

using storage::MarkdownStatus;
using storage::WikiRevisionReason;

// The value is also spelled out in raw SQL ("WHERE id = 'W1'") and in the kept-edit key "wiki:W1",
// so changing it here means changing those strings too.
const QString pageId = QStringLiteral("W1");
// Has three second-level headings, but the model is expected to report two sections: "구성 메모" holds
// the page's member list and is not counted. Its one dated line names no memo that the tests add.
// Several tests compare this text exactly as stored, blank lines included.
const QString twoSections = QStringLiteral("# 제주\n\n제주 여행 이야기.\n\n## 숙소\n\n바닷가 숙소.\n\n## 교통\n\n렌터카.\n\n## 구성 메모\n\n- 메모 (2024-05-01)");

class WikiPageModelTest : public WikiPageFixture {};

// Writes the page twice so that there is something to list as history: the first text becomes the
// single revision, while the second is the page's current text and not a revision.
TEST_F(WikiPageModelTest, ReloadsRowMembersNewestFirstRelatedAndRevisions)
{
    addPage(pageId, QStringLiteral("제주"));
    addPage(QStringLiteral("W2"), QStringLiteral("부산"));
    writePage(pageId, QStringLiteral("# 제주\n\n처음"));
    writePage(pageId, twoSections);
    // M1 and M2 share this time, which makes the test cover a tie as well: M1, added first, stays
    // ahead of M2, while M3, a day newer, leads the list.
    const QDateTime noon(QDate(2026, 3, 1), QTime(12, 0));
    addMember(pageId, QStringLiteral("M1"), QStringLiteral("먼저 넣은 같은 시각"), noon);
    addMember(pageId, QStringLiteral("M2"), QStringLiteral("나중 넣은 같은 시각"), noon);
    addMember(pageId, QStringLiteral("M3"), QStringLiteral("가장 새 메모"), noon.addDays(1));
    link(pageId, QStringLiteral("W2"));

    auto model = makeModel(page_(pageId));
    // Asking the model to appear only starts its reads. Their results have to be delivered before
    // a list or the text is looked at, which is why the two calls come as a pair in the tests that
    // follow.
    model->appear();
    deliverReads();
    QStringList titles;
    for (const auto &memo : model->members())
        titles << *memo.title;
    EXPECT_EQ(titles, (QStringList{QStringLiteral("가장 새 메모"), QStringLiteral("먼저 넣은 같은 시각"),
                                   QStringLiteral("나중 넣은 같은 시각")}));
    ASSERT_EQ(model->related().size(), 1);
    EXPECT_EQ(model->related()[0].title, QStringLiteral("부산"));
    EXPECT_EQ(model->revisions().size(), 1);
    EXPECT_EQ(model->eyebrow(), QStringLiteral("위키 · 메모 3개 종합"));
    EXPECT_EQ(model->document().sections.size(), 2);

    // The page's row is deleted meanwhile: title and text stay, the lists empty.
    execute(QStringLiteral("DELETE FROM wiki WHERE id = 'W1'"));
    // The event is handled on a later turn of the event loop and the reload it causes has reads of
    // its own, so both are pumped below before the checks.
    platform::EventBus::instance().post(events::wikiUpdated);
    deliverReads();
    QCoreApplication::processEvents();
    EXPECT_EQ(model->current().title, QStringLiteral("제주"));
    EXPECT_EQ(model->markdown(), twoSections);
    EXPECT_TRUE(model->members().isEmpty());
    EXPECT_TRUE(model->related().isEmpty());
    EXPECT_TRUE(model->revisions().isEmpty());
}

// Carries the parameter on top of the page fixture, so each undecodable value gets its own run
// with a fresh fixture and one value's spoiled row cannot affect the next.
class WikiPageUndecodableMemberTest : public WikiPageModelTest,
                                      public ::testing::WithParamInterface<quorlin::test::UndecodableValue> {};

// A member whose row cannot be decoded is left out of the page's memos, the others listed newest
// first, and logged once however often the page reads its members again.
TEST_P(WikiPageUndecodableMemberTest, AnUndecodableMemberIsLeftOutAndLoggedOnce)
{
    addPage(pageId, QStringLiteral("제주"));
    writePage(pageId, twoSections);
    const QDateTime noon(QDate(2026, 3, 1), QTime(12, 0));
    QStringList ids;
    for (int i = 0; i < 3; ++i) {
        // The ids are collected because the middle one is needed twice: as the row to spoil and as
        // the id that the log line has to name.
        ids.append(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
        // Each memo is a day newer than the one before it. With memo 1 spoiled, newest first
        // leaves "메모 2" and then "메모 0", so the gap in the middle must not disturb the order of
        // the others.
        addMember(pageId, ids.last(), QStringLiteral("메모 %1").arg(i), noon.addDays(i));
    }
    // Stops the test if the value could not be stored, since the checks below mean something only
    // with a spoiled row in place.
    ASSERT_TRUE(quorlin::test::besideTheWindows([&] {
                    return m_db->write([&](storage::SqlConnection &db) {
                        quorlin::test::storeUndecodable(db, GetParam(), {ids.at(1)});
                    });
                }).ok());
    // Set up before the model exists, so that the line logged by the very first read is counted
    // too.
    quorlin::test::LogCapture log;
    auto model = makeModel(page_(pageId));
    model->appear();
    deliverReads();
    // Brings about the second read of the members. Without it a count of one would hold even if
    // every read logged the row again.
    platform::EventBus::instance().post(events::wikiUpdated);
    deliverReads();
    QCoreApplication::processEvents();
    QStringList titles;
    for (const auto &memo : model->members())
        titles << *memo.title;
    EXPECT_EQ(titles, (QStringList{QStringLiteral("메모 2"), QStringLiteral("메모 0")}));
    EXPECT_EQ(log.countStartingWith(QStringLiteral("[Quorlin] Skipping source ") + ids.at(1)), 1);
}

INSTANTIATE_TEST_SUITE_P(Values, WikiPageUndecodableMemberTest, ::testing::ValuesIn(quorlin::test::undecodableValues),
                         quorlin::test::CaseNames());

// The page reads its text against its members' titles: a member list the model wrote in
// another shape is hidden, the user's line under it shown, and the text kept as stored.
TEST_F(WikiPageModelTest, TheMemberListIsToldByTheMembersTitles)
{
    // The list under "구성 메모" mixes a starred line with a time, a numbered line with a dotted date
    // and a plain dash line. The first two carry the titles of M1 and M2 and are therefore
    // recognized as members; "짐 싸기" matches no member and so counts as the user's own line.
    const QString text = QStringLiteral("# 제주\n\n## 배경\n\n본문\n\n## 구성 메모\n\n"
                                        "* 숙소 예약 (2026-03-01 12:00)\n1. 렌터카 (2026.03.02)\n- 짐 싸기");
    addPage(pageId, QStringLiteral("제주"));
    writePage(pageId, text);
    const QDateTime noon(QDate(2026, 3, 1), QTime(12, 0));
    addMember(pageId, QStringLiteral("M1"), QStringLiteral("숙소 예약"), noon);
    addMember(pageId, QStringLiteral("M2"), QStringLiteral("렌터카"), noon.addDays(1));

    auto model = makeModel(page_(pageId));
    model->appear();
    deliverReads();
    EXPECT_EQ(model->markdown(), text);
    // The member heading is gone from the sections, and its one unmatched line has moved to the
    // end of the section before it, after a blank line. The stored text compared just above still
    // has the whole list.
    EXPECT_EQ(model->document().sections,
              (QList<quorlin::wiki::WikiDocument::Section>{
                  {1, QStringLiteral("배경"), QStringLiteral("본문\n\n- 짐 싸기")}}));
}

// Fixes the order of the reads as well as the handling of a failure: members are read and assigned
// before the related pages, so a failure in the second read leaves new members beside the old
// related pages.
TEST_F(WikiPageModelTest, AFailedListReadKeepsWhatWasAssigned)
{
    addPage(pageId, QStringLiteral("제주"));
    addPage(QStringLiteral("W2"), QStringLiteral("부산"));
    addMember(pageId, QStringLiteral("M1"), QStringLiteral("메모"), QDateTime::currentDateTime());
    link(pageId, QStringLiteral("W2"));
    auto model = makeModel(page_(pageId));
    model->appear();
    deliverReads();
    ASSERT_EQ(model->related().size(), 1);
    // Gives the reload something visible to assign before it fails: the member count goes from one
    // to two, which tells a reload that got this far from one that gave up at the start.
    addMember(pageId, QStringLiteral("M2"), QStringLiteral("새 메모"), QDateTime::currentDateTime().addSecs(60));
    // Renaming the link table makes the read of the related pages fail while the page and its
    // memos stay readable. Their earlier result must survive rather than turn into an empty list.
    execute(QStringLiteral("ALTER TABLE wiki_wiki_link RENAME TO gone"));
    model->reload();
    deliverReads();
    EXPECT_EQ(model->members().size(), 2); // assigned before the failure
    EXPECT_EQ(model->related().size(), 1); // kept
}

TEST_F(WikiPageModelTest, WikiUpdatedReloadsExceptWhileEditing)
{
    addPage(pageId, QStringLiteral("제주"));
    auto model = makeModel(page_(pageId));
    model->appear();
    deliverReads();
    model->beginEditing();
    // The title is changed behind the model's back, so a reload is the only way it can learn of
    // it. The old title after the event therefore shows that the event was passed over while the
    // editor was open.
    execute(QStringLiteral("UPDATE wiki SET title = '제주도'"));
    platform::EventBus::instance().post(events::wikiUpdated);
    deliverReads();
    QCoreApplication::processEvents();
    EXPECT_EQ(model->current().title, QStringLiteral("제주"));
    model->cancelEditing();
    deliverReads();
    // Posted anew after the editor is closed. The test thus shows that events count again; it does
    // not depend on whether cancelling reloads the page by itself.
    platform::EventBus::instance().post(events::wikiUpdated);
    deliverReads();
    QCoreApplication::processEvents();
    EXPECT_EQ(model->current().title, QStringLiteral("제주도"));
}

// Goes through the summary's parts and then the order of the status messages on one page, so each
// step builds on the row and the model state left by the step before it.
TEST_F(WikiPageModelTest, ToolbarSummaryAndStatusLinePrecedence)
{
    addPage(pageId, QStringLiteral("제주"), [](storage::Wiki &w) {
        w.markdownError = QStringLiteral("합성 오류");
        // Twenty seconds old is still "방금". The page has no text file at this point, which is why
        // the first summary carries no reading time.
        w.updatedAt = QDateTime::currentDateTime().addSecs(-20);
    });
    QString longText = QStringLiteral("# 제주\n\n");
    // Each round adds five characters, four syllables and a space, so the text grows by 600
    // characters in all. That is enough for the summary to show a reading time, given as one
    // minute.
    for (int i = 0; i < 120; ++i)
        longText += QStringLiteral("제주여행 ");
    auto model = makeModel(page_(pageId));
    model->appear();
    deliverReads();
    EXPECT_EQ(model->toolbarSummary(QDateTime::currentDateTime()), QStringLiteral("방금 갱신 · 자동 정리 켜짐"));
    writePage(pageId, longText, WikiRevisionReason::edit);
    // Set directly in the row: the edited mark turns the summary to "자동 정리 꺼짐", and the error text
    // is what the status checks further down expect to see as the page's own error.
    execute(QStringLiteral("UPDATE wiki SET markdown_edited = 1, markdown_error = '합성 오류'"));
    model->reload();
    deliverReads();
    // The 600 seconds are added to the time of asking, not waited for. A few seconds passed since
    // the update do not matter, as the age is shown in whole minutes and stays at ten.
    EXPECT_EQ(model->toolbarSummary(QDateTime::currentDateTime().addSecs(600)),
              QStringLiteral("10분 전 갱신 · 자동 정리 꺼짐 · 읽는 데 1분"));

    // Status: the page's own error; a save error instead while viewing; the page's error again
    // while editing (the editor shows the save error).
    EXPECT_EQ(model->statusMessage(), QStringLiteral("합성 오류"));
    // With synthesis refused, the rebuild ends at once with a message. That gives the test a save
    // error without having to make a write fail, and without anything to wait for.
    canSynthesize = [] { return false; };
    model->rebuildFromMembers(); // sets the save error
    EXPECT_EQ(model->statusMessage(), QStringLiteral("로그인하거나 내 키를 넣어야 다시 만들 수 있어요."));
    model->beginEditing();
    model->rebuildFromMembers();
    EXPECT_TRUE(model->saveError().has_value());
    EXPECT_EQ(model->statusMessage(), QStringLiteral("합성 오류"));
    model->cancelEditing();
    deliverReads();

    // The rebuild indicator comes first, whatever errors are set.
    addMember(pageId, QStringLiteral("M1"), QStringLiteral("메모"), QDateTime::currentDateTime());
    // A rebuild gets to its work only if synthesis is allowed and the page has a member to read,
    // so both conditions are met before the next one is started.
    canSynthesize = [] { return true; };
    std::atomic<bool> release{false};
    // Runs on another thread and stays there until the flag is set, which keeps the model in its
    // rebuilding state for the check. It refers to a local of this test, so the rebuild must have
    // ended before the test returns; settling at the end sees to that.
    rebuild = [&](const QString &, const QStringList &) {
        while (!release)
            QThread::msleep(5);
    };
    // A new model starts without the save error of the first one, but the row still has its own
    // error. The indicator is thus checked against an error that is really set.
    auto busy = makeModel(page_(pageId));
    busy->appear();
    deliverReads();
    busy->rebuildFromMembers();
    EXPECT_EQ(busy->statusMessage(), QStringLiteral("구성 메모로 다시 만드는 중…"));
    release = true;
    ASSERT_TRUE(settle(*busy));
}

TEST_F(WikiPageModelTest, PlaceholderFollowsStatusAndSynthesis)
{
    // For a pending page the answer depends on whether synthesis is possible: "writing" if it is,
    // "waiting" if not. A page already in processing shows "writing" either way. A completed text
    // of a title alone counts as empty, while one line of introduction is enough for no
    // placeholder.
    const struct {
        const char *name;
        MarkdownStatus status;
        bool canSynthesize;
        const char *markdown; // null: no file
        WikiPageModel::Placeholder expected;
    } cases[] = {
        {"pending, no AI", MarkdownStatus::pending, false, nullptr, WikiPageModel::Placeholder::waiting},
        {"pending with AI", MarkdownStatus::pending, true, nullptr, WikiPageModel::Placeholder::writing},
        {"processing, no AI", MarkdownStatus::processing, false, nullptr, WikiPageModel::Placeholder::writing},
        {"failed", MarkdownStatus::failed, true, nullptr, WikiPageModel::Placeholder::failed},
        {"completed, title only", MarkdownStatus::completed, true, "# 제주", WikiPageModel::Placeholder::empty},
        {"lead without sections", MarkdownStatus::completed, true, "# 제주\n\n한 줄 소개", WikiPageModel::Placeholder::none},
    };
    int index = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a page of its own, P1 for the first, so the rows and files of earlier
        // cases can stay where they are.
        const QString id = QStringLiteral("P%1").arg(++index);
        addPage(id, QStringLiteral("제주"));
        if (c.markdown)
            writePage(id, QString::fromUtf8(c.markdown));
        // The status is set after the text is written, so that the case's value holds whatever
        // status the write left in the row.
        execute(QStringLiteral("UPDATE wiki SET markdown_status = '%1' WHERE id = '%2'")
                    .arg(storage::markdownStatusName(c.status), id));
        // Captured by value, so the function that stays in the fixture after this round does not
        // refer to a variable of the loop.
        const bool can = c.canSynthesize;
        canSynthesize = [can] { return can; };
        auto model = makeModel(page_(id));
        model->appear();
        deliverReads();
        EXPECT_EQ(model->placeholder(), c.expected);
    }
}

// Follows one edit through two models: the first leaves it unsaved, the second finds it again,
// saves it and then leaves with nothing to keep.
TEST_F(WikiPageModelTest, HandEditSavesTrimmedMarksTheEditAndIsKeptWhenLeft)
{
    addPage(pageId, QStringLiteral("제주"));
    auto model = makeModel(page_(pageId));
    model->appear();
    deliverReads();
    QSignalSpy toasts(model.get(), &WikiPageModel::toastRequested);
    model->beginEditing();
    // The page has no text yet, so the editor starts from a heading made of the title and a blank
    // line, not from an empty field.
    EXPECT_EQ(model->draft(), QStringLiteral("# 제주\n\n"));
    // A draft of nothing but white space would be empty once trimmed, so it cannot be saved.
    model->setDraft(QStringLiteral("  \n"));
    EXPECT_FALSE(model->canSaveEdit());

    // Left with the editor open: the text comes back once, under "wiki:" + id.
    model->setDraft(QStringLiteral("# 제주\n\n고치던 글"));
    model->leave();
    EXPECT_TRUE(m_edits.contains(QStringLiteral("wiki:W1")));
    EXPECT_FALSE(m_edits.contains(pageId));
    auto again = makeModel(page_(pageId));
    again->appear();
    deliverReads();
    EXPECT_TRUE(again->isEditing());
    EXPECT_EQ(again->draft(), QStringLiteral("# 제주\n\n고치던 글"));
    // The kept text is taken out when the editor gets it back. From here on the open editor holds
    // the only copy, and leaving it open again would be what puts it back.
    EXPECT_FALSE(m_edits.contains(QStringLiteral("wiki:W1")));

    // Blank lines at both ends check the trimming: they are gone from the shown text and from the
    // stored one, while the blank lines between the paragraphs stay.
    again->setDraft(QStringLiteral("\n\n# 제주\n\n## 숙소\n\n직접 쓴 글\n\n"));
    QSignalSpy againToasts(again.get(), &WikiPageModel::toastRequested);
    again->saveEdit();
    deliverReads();
    EXPECT_FALSE(again->isEditing());
    EXPECT_EQ(again->markdown(), QStringLiteral("# 제주\n\n## 숙소\n\n직접 쓴 글"));
    // Reads the row again instead of asking the model, so the checks concern what was written and
    // not what the page merely shows.
    const storage::Wiki stored = page_(pageId);
    EXPECT_TRUE(stored.markdownEdited);
    EXPECT_EQ(stored.markdownReason, WikiRevisionReason::edit);
    EXPECT_EQ(stored.loadMarkdown(locations()), QStringLiteral("# 제주\n\n## 숙소\n\n직접 쓴 글"));
    ASSERT_EQ(againToasts.count(), 1);
    EXPECT_EQ(againToasts[0][0].toString(), QStringLiteral("저장됨 · 직접 편집으로 표시"));
    EXPECT_TRUE(again->toolbarSummary(QDateTime::currentDateTime()).contains(QStringLiteral("자동 정리 꺼짐")));
    // Leaving keeps text only while the editor is open. After a successful save nothing may be
    // kept, or the next visit would open the editor with text that is already stored.
    again->leave();
    EXPECT_FALSE(m_edits.contains(QStringLiteral("wiki:W1")));
}

TEST_F(WikiPageModelTest, FailedSaveKeepsTheTextAndShowsTheError)
{
    addPage(pageId, QStringLiteral("제주"));
    auto model = makeModel(page_(pageId));
    model->appear();
    deliverReads();
    model->beginEditing();
    model->setDraft(QStringLiteral("# 제주\n\n새 글"));
    // The trigger aborts every update of the page's row while reads go on working, so the save
    // fails in the database itself. The disk error is only the trigger's message; no file is
    // damaged.
    execute(QStringLiteral("CREATE TRIGGER fail_wiki BEFORE UPDATE ON wiki BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));
    model->saveEdit();
    deliverReads();
    EXPECT_TRUE(model->isEditing());
    EXPECT_TRUE(model->saveError().has_value());
    EXPECT_EQ(model->draft(), QStringLiteral("# 제주\n\n새 글"));
    // The editor shows the error; the status line shows the page's own error meanwhile.
    EXPECT_FALSE(model->statusMessage().has_value());
}

// The editor's error line after a save another program's lock kept out, in Korean; the draft
// stays and saves once the lock is gone. (A hand edit rewrites the page's row in place, so a
// full file does not stop it; the full-disk wording is the storage error's own.)
TEST_F(WikiPageModelTest, AFailedSaveIsToldInKorean)
{
    using Failure = quorlin::test::StorageFailure;
    addPage(pageId, QStringLiteral("제주"));
    auto model = makeModel(page_(pageId));
    model->appear();
    deliverReads();
    // The loop body takes the kind from its variable alone and leaves the page saved with its
    // editor closed, so another kind could be added to the list without changing the rest.
    for (const Failure::Kind kind : {Failure::Kind::locked}) {
        SCOPED_TRACE(Failure::name(kind));
        model->beginEditing();
        // The kind's name at the end makes the draft different for each kind, so a round cannot be
        // satisfied by text that an earlier round stored.
        const QString draft = QStringLiteral("# 제주\n\n") + Failure::bigText() + QString::fromUtf8(Failure::name(kind));
        model->setDraft(draft);
        {
            // The failure lasts as long as this object. The inner block ends it before the second
            // save, which then goes through with the same draft, untouched since the first
            // attempt.
            const Failure failure(*m_db, kind);
            model->saveEdit();
            deliverReads();
            EXPECT_TRUE(model->isEditing());
            EXPECT_EQ(model->saveError(), Failure::shownText(kind));
            EXPECT_EQ(model->draft(), draft);
        }
        model->saveEdit();
        deliverReads();
        EXPECT_FALSE(model->saveError().has_value());
        EXPECT_FALSE(model->isEditing());
    }
}

// A save another program's lock kept out is tried again on its own while its text is the one in
// the editor: once the lock is gone the page is stored without another press of "저장".
TEST_F(WikiPageModelTest, AFailedSaveIsTriedAgainOnItsOwnUntilStored)
{
    using Failure = quorlin::test::StorageFailure;
    addPage(pageId, QStringLiteral("제주"));
    auto model = makeModel(page_(pageId));
    model->appear();
    deliverReads();
    model->beginEditing();
    const QString draft = QStringLiteral("# 제주\n\n잠긴 동안 고친 글");
    model->setDraft(draft);
    {
        // Holds the lock for the whole block, over the first save and the first retry. The test's
        // clock decides when a retry is due, so nothing here waits for real time.
        const Failure failure(*m_db, Failure::Kind::locked);
        model->saveEdit();
        deliverReads();
        EXPECT_EQ(model->saveError(), Failure::shownText(Failure::Kind::locked));
        m_clock.advance(WikiPageModel::saveRetryDelay); // still held: fails again, still told
        deliverReads();
        EXPECT_TRUE(model->isEditing());
        EXPECT_EQ(model->saveError(), Failure::shownText(Failure::Kind::locked));
    }
    // The save is not asked for again; moving the clock is all that happens. This works only if
    // the retry that failed inside the block has set up another one, a further delay later.
    m_clock.advance(WikiPageModel::saveRetryDelay);
    deliverReads();
    EXPECT_FALSE(model->saveError().has_value());
    EXPECT_FALSE(model->isEditing());
    EXPECT_EQ(model->markdown(), draft);
}

TEST_F(WikiPageModelTest, RebuildJudgesWhatTheRebuildStored)
{
    // The rebuild function returns nothing, so the model has to judge by the row it finds
    // afterwards. A stored error is shown in its own words; a status other than completed, or a
    // row that is gone, gives the general message.
    const struct {
        const char *name;
        const char *sql; // what the rebuild stores; null: a completed page text
        bool toast;
        // Compared only in the cases without a toast. With a toast there must be no save error at
        // all.
        const char *error;
    } cases[] = {
        {"completed", nullptr, true, nullptr},
        {"error text", "UPDATE wiki SET markdown_status = 'failed', markdown_error = '모델 오류'", false, "모델 오류"},
        {"not completed", "UPDATE wiki SET markdown_status = 'processing'", false, "다시 만들지 못했어요."},
        {"row gone", "DELETE FROM wiki", false, "다시 만들지 못했어요."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases use the same page and memo ids, so the rows of the round before are removed
        // first. The case that deletes the page itself leaves nothing here, which is fine as well.
        execute(QStringLiteral("DELETE FROM wiki"));
        execute(QStringLiteral("DELETE FROM source"));
        // Starts out as edited by hand, so every case also shows that a rebuild the user asks for
        // is carried out on such a page.
        addPage(pageId, QStringLiteral("제주"), [](storage::Wiki &w) { w.markdownEdited = true; });
        addMember(pageId, QStringLiteral("M1"), QStringLiteral("메모"), QDateTime::currentDateTime());
        // The rebuild runs on another thread, so it gets copies of these pointers rather than
        // references to the loop's variables. What they point to belongs to the fixture, and each
        // round waits for its rebuild to settle before the next begins.
        const char *sql = c.sql;
        storage::WikiRepository *wikis = m_wikis.get();
        storage::DatabaseQueue *db = m_db.get();
        rebuild = [sql, wikis, db](const QString &id, const QStringList &) {
            if (sql) {
                (void)db->write([&](storage::SqlConnection &connection) { connection.execute(QString::fromUtf8(sql)); });
                return;
            }
            // Reads the page's row by the id it was handed, since the write needs the page's
            // record and not only its id.
            auto page = db->read([&](storage::SqlConnection &connection) { return storage::WikiRepository::wiki(connection, id); });
            storage::Wiki stored = *page.value();
            (void)wikis->writeMarkdown(twoSections, stored, WikiRevisionReason::resynthesis);
        };
        auto model = makeModel(page_(pageId));
        model->appear();
        deliverReads();
        // Connected after the page has loaded, so only toasts of the rebuild are counted.
        QSignalSpy toasts(model.get(), &WikiPageModel::toastRequested);
        model->rebuildFromMembers();
        ASSERT_TRUE(settle(*model));
        EXPECT_EQ(toasts.count(), c.toast ? 1 : 0);
        if (c.toast) {
            EXPECT_EQ(toasts[0][0].toString(), QStringLiteral("구성 메모로 다시 만들었어요"));
            EXPECT_FALSE(model->saveError().has_value());
        } else {
            EXPECT_EQ(model->saveError(), QString::fromUtf8(c.error));
        }
    }
}

// Rewriting a page from zero memos would throw its text away: the rebuild stops first.
TEST_F(WikiPageModelTest, RebuildWithoutReadableMembersAbortsAndWritesNothing)
{
    addPage(pageId, QStringLiteral("제주"));
    writePage(pageId, twoSections);
    bool ran = false;
    // Only notes that it was called. The page has text but no member, so the model must give up
    // before it gets here, and the stored text is compared afterwards to show that it was left
    // alone.
    rebuild = [&ran](const QString &, const QStringList &) { ran = true; };
    auto model = makeModel(page_(pageId));
    model->appear();
    deliverReads();
    model->rebuildFromMembers();
    ASSERT_TRUE(settle(*model));
    EXPECT_FALSE(ran);
    EXPECT_EQ(model->saveError(), QStringLiteral("다시 만들지 못했어요."));
    EXPECT_EQ(page_(pageId).loadMarkdown(locations()), twoSections);

    // The other way to be stopped: without synthesis the refusal comes inside the call itself, so
    // the model is not rebuilding right after it and there is nothing to settle.
    canSynthesize = [] { return false; };
    auto blocked = makeModel(page_(pageId));
    blocked->appear();
    deliverReads();
    blocked->rebuildFromMembers();
    EXPECT_FALSE(blocked->isRebuilding());
    EXPECT_EQ(blocked->saveError(), QStringLiteral("로그인하거나 내 키를 넣어야 다시 만들 수 있어요."));
}

TEST_F(WikiPageModelTest, ARebuildEndingAfterThePageClosedTouchesNothingButCompletes)
{
    addPage(pageId, QStringLiteral("제주"));
    addMember(pageId, QStringLiteral("M1"), QStringLiteral("메모"), QDateTime::currentDateTime());
    // Both flags are used by the test and by the rebuild's thread, hence atomic. They are locals,
    // which makes the wait for the pool below necessary before the test may return.
    std::atomic<bool> release{false};
    std::atomic<bool> done{false};
    rebuild = [&](const QString &, const QStringList &) {
        while (!release)
            QThread::msleep(5);
        done = true;
    };
    auto model = makeModel(page_(pageId));
    model->appear();
    deliverReads();
    model->rebuildFromMembers();
    // Destroys the model while its rebuild cannot finish yet, as the flag that lets it go is set
    // only on the next line.
    model.reset();
    release = true;
    platform::workPool().waitForDone();
    // Lets whatever the finished job sent back to this thread run with the model gone. A result
    // that still reached for the model would show up here.
    QCoreApplication::processEvents();
    EXPECT_TRUE(done);
}

// Three writes give three entries, the current text first and then the two older ones as
// revisions. Each label names the reason its own text was written for, so the hand edit is the
// middle entry.
TEST_F(WikiPageModelTest, HistoryRestoresWithAToastAndDeletesAfterAsking)
{
    addPage(pageId, QStringLiteral("제주"));
    writePage(pageId, QStringLiteral("# 제주\n\n## 하나\n\n첫 글"));
    writePage(pageId, QStringLiteral("# 제주\n\n## 둘\n\n둘째 글"), WikiRevisionReason::edit);
    writePage(pageId, twoSections);
    auto model = makeModel(page_(pageId));
    model->appear();
    deliverReads();
    auto entries = model->historyEntries();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_TRUE(entries[0].isCurrent);
    EXPECT_EQ(entries[0].label, QStringLiteral("자동 재합성"));
    EXPECT_EQ(entries[1].label, QStringLiteral("직접 편집"));

    const storage::WikiRevision first = *entries[2].revision;
    QSignalSpy toasts(model.get(), &WikiPageModel::toastRequested);
    model->restore(first);
    deliverReads();
    ASSERT_EQ(toasts.count(), 1);
    EXPECT_EQ(toasts[0][0].toString(), QStringLiteral("되돌렸어요 · 직접 편집으로 표시"));
    EXPECT_EQ(model->markdown(), QStringLiteral("# 제주\n\n## 하나\n\n첫 글"));
    entries = model->historyEntries();
    // Restoring moves the mark instead of adding a fourth entry. The replaced text is now listed
    // as version 3, and the restored version 1 keeps its place at the end as the current one.
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].version, 3);
    EXPECT_EQ(entries[2].version, 1);
    EXPECT_TRUE(entries[2].isCurrent);
    EXPECT_TRUE(model->current().markdownEdited);

    // A snapshot removed on disk: the message, and the history stays as it was.
    const storage::WikiRevision second = *entries[1].revision;
    // The path in the revision is relative to the data root. Only the file is removed and the row
    // stays, so the restore finds the revision and then fails to read its text.
    QFile::remove(QDir(locations().dataRoot()).filePath(second.snapshotPath));
    const storage::WikiRevision third = *entries[0].revision;
    model->restore(second);
    deliverReads();
    EXPECT_EQ(model->saveError(), QStringLiteral("스냅샷 파일을 찾을 수 없어요."));
    EXPECT_EQ(model->markdown(), QStringLiteral("# 제주\n\n## 하나\n\n첫 글"));

    model->askDelete(third);
    EXPECT_EQ(design::revisionDeleteMessage(third.version), QStringLiteral("v3을 지워요. 되돌릴 수 없어요."));
    // Cancelling must drop the pending choice without deleting, so the question has to be asked a
    // second time before the deletion goes ahead.
    model->cancelDelete();
    EXPECT_FALSE(model->pendingDelete().has_value());
    model->askDelete(third);
    model->deletePendingRevision();
    deliverReads();
    for (const auto &revision : model->revisions())
        EXPECT_NE(revision.id, third.id);
}

TEST_F(WikiPageModelTest, CopiesShowTheirToastsAndEachToastClearsAfterItsOwnTime)
{
    addPage(pageId, QStringLiteral("제주"));
    writePage(pageId, QStringLiteral("# 제주\n\n**굵게** 쓴 글"));
    auto model = makeModel(page_(pageId));
    model->appear();
    deliverReads();
    model->copyMarkdown();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("# 제주\n\n**굵게** 쓴 글"));
    EXPECT_EQ(model->toast(), QStringLiteral("마크다운 복사됨"));
    m_clock.advance(2000ms);
    model->copyPlainText();
    // The plain copy is made without the Markdown marks; the asterisks around the bold word,
    // copied as they stand a moment before, must not be in it.
    EXPECT_FALSE(QGuiApplication::clipboard()->text().contains(QStringLiteral("**")));
    EXPECT_EQ(model->toast(), QStringLiteral("복사됨"));
    // The clock now stands 2400 ms after the first toast and 400 ms after the second. The first
    // one's time clears whatever is shown, so the second goes with it.
    m_clock.advance(400ms); // the first toast's time is up
    EXPECT_FALSE(model->toast().has_value());
}

// The page's writes wait for a busy database on the page's storage thread, not on the GUI thread;
// once written, what the page shows follows from the write, as before.
struct BusyWriteCase {
    const char *name;
    // Called while the database is held, so it may only start the write and must not expect a
    // result.
    std::function<void(WikiPageModel &)> write;
    // Called once the write is through, with the page's row read again beside the model, so a case
    // can compare what is shown with what is stored.
    std::function<void(WikiPageModel &, const storage::Wiki &stored)> check;
    // Lets GoogleTest print the case by its name in place of the raw bytes of its function
    // objects.
    friend void PrintTo(const BusyWriteCase &c, std::ostream *out) { *out << c.name; }
};

class WikiPageWritesOffTheGuiThreadTest : public WikiPageFixture,
                                          public ::testing::WithParamInterface<BusyWriteCase> {};

TEST_P(WikiPageWritesOffTheGuiThreadTest, ReturnsWhileTheDatabaseIsBusy)
{
    addPage(pageId, QStringLiteral("제주"));
    writePage(pageId, QStringLiteral("# 제주\n\n## 하나\n\n첫 글"));
    // The second write turns the first text into a revision. The restore and removal cases take
    // the front of that list, so the count is asserted before they run.
    writePage(pageId, twoSections);
    auto model = makeModel(page_(pageId));
    model->appear();
    deliverReads();
    ASSERT_EQ(model->revisions().size(), 1);
    QSignalSpy toasts(model.get(), &WikiPageModel::toastRequested);
    {
        // Keeps the database busy until it is released. A write that waited on this thread would
        // never get to the release below, and the hold would end only at its own limit, which is
        // what the last check in this block asks about.
        quorlin::test::HeldDatabaseQueue busy(*m_db);
        GetParam().write(*model);
        EXPECT_TRUE(model->isWorking());
        EXPECT_TRUE(toasts.isEmpty()); // the result is not known yet
        busy.release();
        EXPECT_FALSE(busy.outlastedTheLimit()) << "the write waited for the database on the GUI thread";
    }
    deliverReads();
    EXPECT_FALSE(model->saveError().has_value());
    GetParam().check(*model, page_(pageId));
}

INSTANTIATE_TEST_SUITE_P(
    Writes, WikiPageWritesOffTheGuiThreadTest,
    ::testing::Values(
        BusyWriteCase{"hand save",
                      [](WikiPageModel &m) {
                          m.beginEditing();
                          m.setDraft(QStringLiteral("# 제주\n\n직접 쓴 글"));
                          m.saveEdit();
                      },
                      [](WikiPageModel &m, const storage::Wiki &stored) {
                          EXPECT_FALSE(m.isEditing());
                          EXPECT_TRUE(stored.markdownEdited);
                          EXPECT_EQ(m.markdown(), QStringLiteral("# 제주\n\n직접 쓴 글"));
                          EXPECT_EQ(m.toast(), WikiPageModel::savedToast);
                      }},
        BusyWriteCase{"restore",
                      [](WikiPageModel &m) { m.restore(m.revisions().front()); },
                      [](WikiPageModel &m, const storage::Wiki &stored) {
                          EXPECT_TRUE(stored.markdownEdited);
                          EXPECT_EQ(m.markdown(), QStringLiteral("# 제주\n\n## 하나\n\n첫 글"));
                          EXPECT_EQ(m.toast(), WikiPageModel::restoredToast);
                      }},
        BusyWriteCase{"revision removal",
                      [](WikiPageModel &m) {
                          m.askDelete(m.revisions().front());
                          m.deletePendingRevision();
                      },
                      [](WikiPageModel &m, const storage::Wiki &) { EXPECT_TRUE(m.revisions().isEmpty()); }}),
    quorlin::test::CaseNames());

// A hand save or a restore in one pane reaches every other view of the page (another pane or
// window, the list's badge, the sidebar) through "wikiUpdated", not at their next reload.
enum class PageWrite { handSave, restore };
struct PageWriteCase {
    const char *name;
    PageWrite write;
    friend void PrintTo(const PageWriteCase &c, std::ostream *out) { *out << c.name; }
};

class WikiPageWriteReachesOtherViewsTest : public WikiPageFixture,
                                           public ::testing::WithParamInterface<PageWriteCase> {};

// Both models have loaded the page before the write. What the second one shows afterwards can
// therefore only come from the event, as nothing in the test asks it to reload.
TEST_P(WikiPageWriteReachesOtherViewsTest, TheOtherPaneShowsAutoTidyOff)
{
    addPage(pageId, QStringLiteral("제주"));
    writePage(pageId, QStringLiteral("# 제주\n\n## 하나\n\n첫 글"));
    writePage(pageId, twoSections);
    auto writer = makeModel(page_(pageId));
    auto other = makeModel(page_(pageId));
    writer->appear();
    deliverReads();
    other->appear();
    deliverReads();
    const QDateTime now = QDateTime::currentDateTime();
    ASSERT_TRUE(other->toolbarSummary(now).contains(QStringLiteral("자동 정리 켜짐")));

    // Connected after both pages have loaded, so events from the setup do not enter the count.
    QSignalSpy posts(&platform::EventBus::instance(), &platform::EventBus::posted);
    if (GetParam().write == PageWrite::handSave) {
        writer->beginEditing();
        writer->setDraft(QStringLiteral("# 제주\n\n직접 쓴 글"));
        writer->saveEdit();
        deliverReads();
    } else {
        ASSERT_FALSE(writer->revisions().isEmpty());
        writer->restore(writer->revisions().front());
        deliverReads();
    }
    ASSERT_FALSE(writer->saveError().has_value());
    ASSERT_TRUE(page_(pageId).markdownEdited);
    // The event waits in the event loop and the other model's reload follows it, so the queue has
    // to run empty before the other pane is looked at.
    ASSERT_TRUE(quorlin::test::drainPostedEvents());

    EXPECT_TRUE(other->current().markdownEdited);
    EXPECT_TRUE(other->toolbarSummary(now).contains(QStringLiteral("자동 정리 꺼짐")));
    EXPECT_EQ(other->markdown(), page_(pageId).loadMarkdown(locations()));
    // Once, with the id and no title: the user's own edit is no "정리 완료".
    QList<QVariantMap> updates;
    // The first argument of a post is the event's name and the second its payload. Other events
    // are passed over, so the exact comparison below speaks of this one event alone.
    for (const QList<QVariant> &post : posts) {
        if (post[0].toString() == events::wikiUpdated)
            updates.append(post[1].toMap());
    }
    EXPECT_EQ(updates, (QList<QVariantMap>{{{events::keys::id, pageId}}}));
}

INSTANTIATE_TEST_SUITE_P(Writes, WikiPageWriteReachesOtherViewsTest,
                         ::testing::Values(PageWriteCase{"hand save", PageWrite::handSave},
                                           PageWriteCase{"restore", PageWrite::restore}),
                         quorlin::test::CaseNames());

} // namespace
} // namespace quorlin::ui::wiki::test
