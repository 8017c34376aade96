// The memo page over its model on a temp database and data root: the wide and narrow layouts and
// the shared fold, the header (title, rename, metadata, menu, opening originals), the note tab
// (leading title, checkbox toggles, tags, status blocks), the original pane and the preview.
#include "detailfixture.h"
#include "support/commandrecorder.h"
#include "ui/design/theme/appearance.h"

#include "platform/eventnames.h"
#include "platform/settings.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/containers/quorlinemptystate.h"
#include "ui/design/painted/quorlinlabels.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/controls/quorlinsegmentedcontrol.h"
#include "ui/design/labels/spacedtext.h"
#include "ui/detail/fittedscreenshot.h"
#include "ui/detail/originalpane.h"
#include "ui/detail/sourcedetailview.h"
#include "ui/editors/copytoast.h"
#include "ui/editors/inlinerenamefield.h"
#include "ui/editors/markdowntextview.h"
#include "support/casenames.h"
#include "ui/editors/longtextreader.h"
#include "ui/editors/richmemoeditor.h"
#include "ui/editors/richmemotextview.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>

namespace quorlin::ui::detail::test {
namespace {

using storage::MarkdownStatus;
using storage::Source;
using storage::SourceType;

// Most tests store their one memo under this id. Tests that need several rows build ids of the
// same shape that differ in the last digits, so the rows never collide.
const QString viewMemoId = QStringLiteral("7B0E1D2C-0000-4000-8000-000000000010");

// The texts of the shown labels and buttons under root, in widget order.
QStringList shownTexts(const QWidget *root)
{
    // Texts are listed per widget, so a check with contains() on the result needs the whole text
    // of one widget. To look for a part of a text, the tests join the list with "|" first.
    QStringList texts;
    for (const QWidget *child : root->findChildren<QWidget *>()) {
        // Visibility is judged relative to root, not to the screen: a child hidden by any parent
        // below root is left out, while root itself need not be shown.
        if (!child->isVisibleTo(root))
            continue;
        // The first matching cast decides which text is taken, and a widget that matches none of
        // them adds nothing. A note view contributes its markdown source, so "- [ ] " marks appear
        // in the list as typed.
        if (const auto *label = qobject_cast<const QLabel *>(child))
            texts << label->text();
        else if (const auto *padded = qobject_cast<const design::PaddedLabel *>(child))
            texts << padded->text();
        else if (const auto *button = qobject_cast<const QAbstractButton *>(child))
            texts << button->text();
        else if (const auto *view = qobject_cast<const editors::MarkdownTextView *>(child))
            texts << view->content().text;
        else if (const auto *spaced = qobject_cast<const design::SpacedText *>(child))
            texts << spaced->text();
    }
    return texts;
}

// Finds the first visible button whose text or accessible name is exactly the given one, or
// returns null. There is no partial match: "전체 보기" does not match a button reading "전체 보기 (2001자)"
// unless its accessible name is the short form. Tests look buttons up again after a click instead
// of keeping the pointer, as the page may have replaced them.
QAbstractButton *buttonNamed(const QWidget *root, const QString &text)
{
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if ((button->text() == text || button->accessibleName() == text) && button->isVisibleTo(root))
            return button;
    }
    return nullptr;
}

// Opens pages whose outside effects end in the counters and lists below instead of a browser or
// another page. A test acts on the page, then reads those members to see what the page asked for.
class SourceDetailViewTest : public DetailFixture {
protected:
    void SetUp() override
    {
        DetailFixture::SetUp();
        // Set before any page exists, so that geometry and visibility can be checked right after
        // events are delivered, with no waiting for a transition.
        design::AppTheme::setInstantAnimations(true);
    }
    void TearDown() override
    {
        // The switch is static and would carry over into tests of other fixtures in the same
        // process, so it is put back before the base teardown.
        design::AppTheme::setInstantAnimations(false);
        DetailFixture::TearDown();
    }

    // Builds a model for the memo, gives it to a page of the wanted width and shows the page. The
    // default width of 1200 lies in the wide layout, which starts at 880. The service callbacks
    // capture the fixture, so a page must not outlive its test; the tests keep pages in local
    // variables for that reason.
    std::unique_ptr<SourceDetailView> makeView(const Source &memo, int width = 1200)
    {
        SourceDetailView::Services services;
        services.back = [this] { ++backs; };
        services.promote = [this](QWidget *) { ++promotions; };
        // Id and path go into one string as "id|path", so a single entry shows both which memo was
        // tracked and which file.
        services.trackEdit = [this](const QString &id, const QString &path) { tracked << id + QLatin1Char('|') + path; };
        services.openUrl = [this](const QUrl &url) { opened << url; };
        // The page gets the fixture's clock, which lets a test move past the autosave delay with
        // advance() instead of sleeping.
        auto view = std::make_unique<SourceDetailView>(makeModel(memo), QStringLiteral("전체 메모"), std::move(services),
                                                       &m_clock);
        // Sized before it is shown, so the first visible arrangement is already the one for this
        // width.
        view->resize(width, 800);
        view->show();
        // Work the page has queued while being built and shown runs here; callers get a page they
        // can inspect at once.
        deliverEvents();
        return view;
    }
    // Writes bytes as a file under the data root; returns its stored (relative) path.
    QString putFile(const QString &relative, const QByteArray &bytes)
    {
        const QString path = QDir(locations().dataRoot()).filePath(relative);
        // QFile does not create directories, so "files/" or "shots/" has to exist before the open.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // EXPECT and not ASSERT: the ASSERT macros return without a value and do not compile in a
        // function that returns a string.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The bytes reach the disk when the local QFile closes at the return, so the file is
        // complete by the time the caller opens a page on it.
        file.write(bytes);
        return relative;
    }
    // Encodes a plain image in memory with the named format. The bytes are independent of the file
    // name, so a test can pair real JPG data with an upper-case extension.
    static QByteArray imageBytes(int width, int height, const char *format)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return bytes;
    }

    int backs = 0;
    // These records add up over all pages of one test. A test that loops over cases clears the
    // lists itself, or a later case would see the entries of an earlier one.
    int promotions = 0;
    QStringList tracked;
    QList<QUrl> opened;
};

TEST_F(SourceDetailViewTest, LayoutFollowsTheWidthAndTheFoldIsSharedByEveryPage)
{
    // The summary gives the summary card something to show; the test is about where that card
    // goes.
    Source memo = addMemo(viewMemoId, SourceType::selectedText, QStringLiteral("원문"),
                          [](Source &s) { s.summary = QStringLiteral("요약"); });
    // The returned row replaces the earlier copy, because only it knows the note file. With a note
    // the page opens on the markdown tab, which the narrow branch below relies on.
    memo = writeNote(viewMemoId, QStringLiteral("# 제목\n\n본문"));

    struct Case {
        int width;
        bool wide;
        int columnMax;
    };
    // 879 and 880 are the two sides of the switch between the layouts; 1500 shows that the column
    // stops growing at its maximum on a much wider page.
    for (const Case &c : {Case{879, false, SourceDetailView::narrowColumnWidth},
                          Case{880, true, SourceDetailView::wideColumnWidth},
                          Case{1500, true, SourceDetailView::wideColumnWidth}}) {
        SCOPED_TRACE(c.width);
        // Taken before the page is made, so that windows which already existed are not counted as
        // strays.
        const QWidgetList before = QApplication::topLevelWidgets();
        auto view = makeView(memo, c.width);
        // Every widget the page made is inside it, also those its arrangement leaves out: one
        // of its own outside would outlive it.
        QWidgetList strays = QApplication::topLevelWidgets();
        // What remains after removing the page and the earlier windows are widgets the page
        // created without a parent inside it.
        strays.removeIf([&](QWidget *widget) { return widget == view.get() || before.contains(widget); });
        EXPECT_TRUE(strays.isEmpty()) << strays.size();
        EXPECT_EQ(view->isWide(), c.wide);
        EXPECT_EQ(view->column()->maximumWidth(), c.columnMax);
        // Relative to the card's parent, so only the width is used from it. Positions are mapped
        // into the page below, since the two cards need not share a parent.
        const QRect main = view->mainCard()->geometry();
        if (c.wide) {
            // Beside the main card, 260 wide, also on the note tab.
            ASSERT_TRUE(view->summaryCard()->isVisible());
            const QPoint summary = view->summaryCard()->mapTo(view.get(), QPoint(0, 0));
            // The left edge of the summary must not lie before the right edge of the main card,
            // both in page coordinates.
            EXPECT_GE(summary.x(), view->mainCard()->mapTo(view.get(), QPoint(main.width(), 0)).x());
            EXPECT_EQ(view->summaryCard()->width(), SourceDetailView::summaryWidth);
            EXPECT_NE(view->foldButton(), nullptr);
        } else {
            // Below the main card and only on the original tab; no fold button.
            EXPECT_EQ(view->model().selectedTab(), SourceDetailTab::markdown);
            EXPECT_FALSE(view->summaryCard()->isVisible());
            // The summary was hidden on the note tab just above; changing only the tab must bring
            // it up.
            view->model().selectTab(SourceDetailTab::original);
            deliverEvents();
            ASSERT_TRUE(view->summaryCard()->isVisible());
            // The same comparison downwards: the top of the summary against the bottom edge of the
            // main card.
            EXPECT_GE(view->summaryCard()->mapTo(view.get(), QPoint(0, 0)).y(),
                      view->mainCard()->mapTo(view.get(), QPoint(0, view->mainCard()->height())).y());
            EXPECT_EQ(view->foldButton(), nullptr);
        }
    }

    // Folding on one page folds every open page and is kept.
    auto first = makeView(memo, 1200);
    auto second = makeView(memo, 1200);
    auto narrow = makeView(memo, 700);
    ASSERT_NE(first->foldButton(), nullptr);
    QTest::mouseClick(static_cast<QAbstractButton *>(first->foldButton()), Qt::LeftButton);
    deliverEvents();
    // The fold is stored as a setting, not in a page, which is how it can be shared and kept.
    EXPECT_TRUE(platform::Settings::value(SourceDetailView::summaryCollapsedKey).toBool());
    for (SourceDetailView *view : {first.get(), second.get()}) {
        EXPECT_FALSE(view->summaryCard()->isVisible());
        EXPECT_TRUE(view->unfoldButton()->isVisible());
        // QWIDGETSIZE_MAX is Qt's value for no maximum: with the summary folded the column may
        // take the whole width.
        EXPECT_EQ(view->column()->maximumWidth(), QWIDGETSIZE_MAX);
    }
    // Needed first, as a narrow page shows its summary on the original tab only and would hide it
    // here for that other reason.
    narrow->model().selectTab(SourceDetailTab::original);
    EXPECT_TRUE(narrow->summaryCard()->isVisible()); // a narrow page ignores the fold
    EXPECT_FALSE(narrow->unfoldButton()->isVisible());
    // Unfolded from the second page although the first one folded it, so either page can undo the
    // other's choice. The first page is then checked for both the card and its column width.
    QTest::mouseClick(static_cast<QAbstractButton *>(second->unfoldButton()), Qt::LeftButton);
    deliverEvents();
    EXPECT_TRUE(first->summaryCard()->isVisible());
    EXPECT_EQ(first->column()->maximumWidth(), SourceDetailView::wideColumnWidth);
}

TEST_F(SourceDetailViewTest, LeadingTitleIsDroppedAndTheCountPlacesTheToggle)
{
    // dropped counts the stored lines removed from the front, blank ones included. It is the
    // offset from a line on the page to the same line in the file.
    struct Case {
        QString text;
        QString shown;
        int dropped;
    };
    const QList<Case> cases{
        {QStringLiteral("\n\n# 제목\n\n본문\n- [ ] 할 일"), QStringLiteral("본문\n- [ ] 할 일"), 4},
        {QStringLiteral("# 제목"), QString(), 1},
        {QStringLiteral("## 머리말\n본문"), QStringLiteral("## 머리말\n본문"), 0},
        {QStringLiteral("#제목\n본문"), QStringLiteral("#제목\n본문"), 0},
        {QStringLiteral("  \n\t"), QStringLiteral("  \n\t"), 0},
        {QStringLiteral("  # 제목  \n \n본문"), QStringLiteral("본문"), 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto [shown, dropped] = SourceDetailModel::stripLeadingTitle(c.text);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(dropped, c.dropped);
    }

    // A click on the box of shown line 1 ticks stored line 5 in the note file.
    addMemo(viewMemoId, SourceType::selectedText, QStringLiteral("원문"));
    // The row has to exist before a note can be written for it. The first case is reused since it
    // has the largest offset, 4.
    const Source memo = writeNote(viewMemoId, cases[0].text);
    auto view = makeView(memo);
    editors::MarkdownTextView *note = view->noteView();
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->content().text, cases[0].shown);
    // The page must keep the same count as the static function, because a toggle on the page is
    // turned into a file line with it.
    EXPECT_EQ(view->droppedNoteLines(), 4);
    std::optional<QPoint> box;
    for (int y = 0; y < note->viewport()->height() && !box; y += 2) {
        for (int x = 0; x < 80 && !box; x += 2) {
            if (note->checkboxLineAt(QPoint(x, y)) == 1)
                box = QPoint(x, y);
        }
    }
    ASSERT_TRUE(box);
    QTest::mouseClick(note->viewport(), Qt::LeftButton, {}, *box);
    deliverEvents();
    const QString stored = row(viewMemoId)->loadMarkdown(locations()).value();
    EXPECT_EQ(stored.split(u'\n').value(5), QStringLiteral("- [x] 할 일"));
    // The model has to hold the new file text as well, or the next toggle would start from stale
    // content.
    EXPECT_EQ(view->model().markdownText(), stored);
}

TEST_F(SourceDetailViewTest, DeclinedToggleReloadsTheFileAndFailedToggleSaysSo)
{
    addMemo(viewMemoId, SourceType::selectedText, QStringLiteral("원문"));
    const Source memo = writeNote(viewMemoId, QStringLiteral("- [ ] 하나\n- [ ] 둘"));
    const QString file = QDir(locations().dataRoot()).filePath(*memo.markdownPath);

    // Changed outside meanwhile: the store declines, the page shows what the file holds.
    auto model = makeModel(memo);
    // Loads the note into the model. The file is changed only after this, so the model holds the
    // two-line text while the disk holds three lines.
    model->appear();
    deliverEvents();
    {
        // The inner scope closes the file, and so writes it out, before the toggle reads it.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(QStringLiteral("- [ ] 하나\n- [ ] 둘\n- [ ] 셋").toUtf8());
    }
    model->toggleCheckbox(0);
    deliverEvents();
    // The third line came from outside and must survive, and the first box stays unticked: the
    // toggle was dropped, not merged into the new text.
    EXPECT_EQ(model->markdownText(), QStringLiteral("- [ ] 하나\n- [ ] 둘\n- [ ] 셋"));

    // The row update fails: a failure toast, the box stays as it was.
    auto failing = makeModel(row(viewMemoId).value());
    failing->appear();
    deliverEvents();
    const QString before = failing->markdownText().value();
    // Only after the memo is stored and loaded, since from here on row updates fail. The recorder
    // then covers just the toggle and what follows from it.
    failUpdates();
    const quorlin::test::CommandRecorder commands;
    failing->toggleCheckbox(1);
    deliverEvents();
    EXPECT_EQ(failing->markdownText(), before);
    // Comparing the whole list also proves that the toast was shown exactly once.
    EXPECT_EQ(commands.arguments(QStringLiteral("showFailureToast")),
              QVariantList{SourceDetailModel::checkboxFailedText});
}

TEST_F(SourceDetailViewTest, TagsComeOnlyFromAJsonArrayOfStrings)
{
    struct Case {
        std::optional<QString> topics;
        // No value and an empty list differ: an empty JSON array is a valid answer with no tags,
        // while anything that cannot be read as tags gives no value.
        std::optional<QStringList> tags;
    };
    const QList<Case> cases{
        {QStringLiteral("[\"회의\",\"일정\"]"), QStringList{QStringLiteral("회의"), QStringLiteral("일정")}},
        {QStringLiteral("[]"), QStringList{}},
        {QStringLiteral("{\"a\":1}"), std::nullopt},
        {QStringLiteral("[1,2]"), std::nullopt},
        {QStringLiteral("회의, 일정"), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        Source memo;
        memo.topics = c.topics;
        EXPECT_EQ(SourceDetailModel::tagsOf(memo), c.tags) << c.topics.value_or(QStringLiteral("(none)")).toStdString();
    }

    addMemo(viewMemoId, SourceType::selectedText, QStringLiteral("원문"),
            [](Source &s) { s.topics = QStringLiteral("[\"회의\",\"일정\"]"); });
    auto view = makeView(writeNote(viewMemoId, QStringLiteral("본문")));
    QWidget *section = view->cardContent()->findChild<QWidget *>(QStringLiteral("noteTags"));
    ASSERT_NE(section, nullptr);
    // One chip for each string in the stored array.
    EXPECT_EQ(section->findChildren<design::QuorlinTagChip *>().size(), 2);
    auto *caption = view->cardContent()->findChild<QLabel *>(QStringLiteral("noteCaption"));
    ASSERT_NE(caption, nullptr);
    // Only the fixed beginning is compared, as the caption goes on after the dot.
    EXPECT_TRUE(caption->text().startsWith(QStringLiteral("AI가 정리한 정리본이에요 · ")));

    // Written with SQL to put a malformed value into the column directly. The statement has no
    // WHERE because the test has stored a single memo, and the row is read again so that the new
    // page sees the value.
    execute(QStringLiteral("UPDATE source SET topics = 'not json'"));
    auto malformed = makeView(row(viewMemoId).value());
    // Malformed tags leave the whole section out; an empty section with a heading would be found
    // here.
    EXPECT_EQ(malformed->cardContent()->findChild<QWidget *>(QStringLiteral("noteTags")), nullptr);
}

TEST_F(SourceDetailViewTest, StatusBlockTellsWhyThereIsNoNoteAndRetries)
{
    struct Case {
        MarkdownStatus status;
        // Finished and total pieces, in that order: (3, 7) becomes "7조각 중 3개를 마쳤어요" and a bar at 3
        // of 7.
        std::optional<std::pair<qint64, qint64>> progress;
        std::optional<QString> error;
        QString title;
        QString message;
        bool retry;
    };
    // The completed case carries progress numbers on purpose: they must be ignored unless the
    // status is processing. In the last case a stored error takes the place of the usual sentence
    // for a pending memo. Of these cases, only the failed one offers a retry.
    const QList<Case> cases{
        {MarkdownStatus::processing, std::pair<qint64, qint64>(3, 7), std::nullopt, QStringLiteral("정리본 만드는 중"),
         QStringLiteral("긴 글이라 조각으로 나눠 정리하고 있어요.\n7조각 중 3개를 마쳤어요."), false},
        {MarkdownStatus::pending, std::nullopt, std::nullopt, QStringLiteral("정리본 없음"),
         QStringLiteral("정리를 기다리는 중이에요. 인터넷에 연결되면 AI가 저절로 정리해요."), false},
        {MarkdownStatus::completed, std::pair<qint64, qint64>(3, 7), std::nullopt, QStringLiteral("정리본 없음"),
         QStringLiteral("정리본이 아직 없어요."), false},
        {MarkdownStatus::failed, std::nullopt, std::nullopt, QStringLiteral("정리본 없음"),
         QStringLiteral("정리본을 만들지 못했어요. '다시 정리' 로 다시 시도할 수 있어요."), true},
        {MarkdownStatus::pending, std::nullopt, QStringLiteral("모델이 없어요"), QStringLiteral("정리본 없음"),
         QStringLiteral("모델이 없어요"), false},
    };
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        // The index is padded to two digits, so the fourth case gets an id ending in 0103. Each
        // case needs its own row, as all of them are stored in the same database.
        const QString id = QStringLiteral("7B0E1D2C-0000-4000-8000-0000000001%1").arg(index++, 2, 10, QLatin1Char('0'));
        const Source memo = addMemo(id, SourceType::selectedText, QStringLiteral("원문"), [&](Source &s) {
            s.markdownStatus = c.status;
            s.markdownError = c.error;
            if (c.progress) {
                s.markdownProgressDone = c.progress->first;
                s.markdownProgressTotal = c.progress->second;
            }
        });
        auto view = makeView(memo);
        // Chosen explicitly, because a captured memo without a note opens on the original tab,
        // where there is no status block.
        view->model().selectTab(SourceDetailTab::markdown);
        auto *block = view->cardContent()->findChild<design::QuorlinEmptyState *>(QStringLiteral("noteStatus"));
        ASSERT_NE(block, nullptr);
        const QStringList texts = shownTexts(block);
        EXPECT_EQ(block->titleLabel()->text(), c.title);
        // The message is searched in the card's joined texts, so it may stand beside other texts
        // there.
        EXPECT_TRUE(shownTexts(view->cardContent()).join(u'|').contains(c.message)) << shownTexts(view->cardContent()).join(u'|').toStdString();
        EXPECT_EQ(buttonNamed(block, QStringLiteral("다시 정리")) != nullptr, c.retry);
        if (c.status == MarkdownStatus::processing) {
            auto *bar = block->findChild<QProgressBar *>();
            ASSERT_NE(bar, nullptr);
            EXPECT_EQ(bar->value(), 3);
            // The bar uses the piece counts themselves as its range, not a percentage.
            EXPECT_EQ(bar->maximum(), 7);
        } else {
            // Every status except processing lets the reader write the note by hand; while pieces
            // are being worked on, the offer is not checked.
            EXPECT_NE(buttonNamed(block, QStringLiteral("직접 작성")), nullptr);
        }
        if (c.retry) {
            // The retry must reach the queue with this memo's id, and the page must then read like
            // the pending case, without a retry button.
            QTest::mouseClick(buttonNamed(block, QStringLiteral("다시 정리")), Qt::LeftButton);
            deliverEvents();
            ASSERT_FALSE(m_queue.made.isEmpty());
            EXPECT_EQ(m_queue.made.last().operation, QStringLiteral("retry"));
            EXPECT_EQ(m_queue.made.last().sourceId, id);
            // Looked up again, since the page may have replaced the block after the click and the
            // earlier pointer could be dangling.
            auto *after = view->cardContent()->findChild<design::QuorlinEmptyState *>(QStringLiteral("noteStatus"));
            ASSERT_NE(after, nullptr);
            EXPECT_TRUE(shownTexts(view->cardContent()).join(u'|').contains(QStringLiteral("정리를 기다리는 중이에요.")));
            EXPECT_EQ(buttonNamed(after, QStringLiteral("다시 정리")), nullptr);
        }
    }

    // An empty note file shows the status block, not an empty note.
    const QString emptyId = QStringLiteral("7B0E1D2C-0000-4000-8000-000000000199");
    addMemo(emptyId, SourceType::selectedText, QStringLiteral("원문"));
    // A real note is written first so that the row has a note path; emptying the file afterwards
    // leaves a path that leads to no text.
    Source withFile = writeNote(emptyId, QStringLiteral("잠깐"));
    QFile file(QDir(locations().dataRoot()).filePath(*withFile.markdownPath));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.close();
    auto view = makeView(withFile);
    view->model().selectTab(SourceDetailTab::markdown);
    EXPECT_EQ(view->noteView(), nullptr);
    EXPECT_NE(view->cardContent()->findChild<design::QuorlinEmptyState *>(QStringLiteral("noteStatus")), nullptr);
}

TEST_F(SourceDetailViewTest, LongOriginalFoldsAtTwoThousandCharactersAndCopiesWhole)
{
    // Characters are what a reader counts: syllables and emoji alike.
    const QString emoji = QStringLiteral("👍🏽");
    // This emoji is a thumb followed by a skin tone: two code points and four UTF-16 units. Three
    // of them and two syllables make 5 characters, where QString::size() would say 14.
    EXPECT_EQ(OriginalPane::characterCount(emoji.repeated(3) + QStringLiteral("가나")), 5);
    struct Case {
        QString text;
        std::optional<QString> label;
        QString folded;
    };
    // Exactly at the limit, so there is no button and nothing is cut.
    const QString exact = QStringLiteral("가").repeated(2000);
    // 1999 syllables and two emoji are 2001 characters, one over the limit. The fold keeps 2000 of
    // them, which ends the text after a whole emoji, and adds "…". Cutting by UTF-16 units would
    // split the first emoji.
    const QString longer = QStringLiteral("가").repeated(1999) + emoji + emoji;
    for (const Case &c : {Case{exact, std::nullopt, exact},
                          Case{longer, QStringLiteral("전체 보기 (2001자)"),
                               QStringLiteral("가").repeated(1999) + emoji + QStringLiteral("…")}}) {
        EXPECT_EQ(OriginalPane::showMoreLabel(c.text, false), c.label);
        EXPECT_EQ(OriginalPane::foldedText(c.text, false), c.folded);
        // Unfolded text is the original itself, without an ellipsis, whatever its length.
        EXPECT_EQ(OriginalPane::foldedText(c.text, true), c.text);
    }

    auto view = makeView(addMemo(viewMemoId, SourceType::selectedText, longer));
    // The memo has no note, so its original is what the page opens on.
    ASSERT_EQ(view->model().selectedTab(), SourceDetailTab::original);
    EXPECT_TRUE(shownTexts(view->cardContent()).contains(QStringLiteral("가").repeated(1999) + emoji + QStringLiteral("…")));
    QAbstractButton *more = buttonNamed(view->cardContent(), QStringLiteral("전체 보기 (2001자)"));
    ASSERT_NE(more, nullptr);
    QTest::mouseClick(more, Qt::LeftButton);
    deliverEvents();
    // The list holds whole widget texts, so this matches only when the complete original is on the
    // page.
    EXPECT_TRUE(shownTexts(view->cardContent()).contains(longer));
    EXPECT_NE(buttonNamed(view->cardContent(), QStringLiteral("간략히 보기")), nullptr);
    EXPECT_NE(buttonNamed(view->cardContent(), QStringLiteral("수정")), nullptr);

    // Folded again before copying, so the copy starts from a page that shows only a part of the
    // text.
    QTest::mouseClick(buttonNamed(view->cardContent(), QStringLiteral("간략히 보기")), Qt::LeftButton);
    deliverEvents();
    // Cleared so that text left on the clipboard cannot satisfy the check below.
    QApplication::clipboard()->clear();
    QTest::mouseClick(buttonNamed(view->cardContent(), QStringLiteral("복사")), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), longer);
    EXPECT_EQ(view->toast()->message(), QStringLiteral("복사되었어요"));
}

TEST_F(SourceDetailViewTest, OriginalPaneShowsImagesByTypeAndSaysWhenOneIsUnreadable)
{
    struct Case {
        SourceType type;
        QString path;
        QByteArray bytes;
        bool preview;
        std::optional<QString> sentence;
    };
    // The type of the memo decides what a broken image leads to: a file is named in a sentence, a
    // broken screenshot is left out without one. The upper-case ".JPG" must be recognised as an
    // image too.
    const QList<Case> cases{
        {SourceType::file, QStringLiteral("files/사진.JPG"), imageBytes(40, 30, "JPG"), true, std::nullopt},
        {SourceType::file, QStringLiteral("files/그림.webp"), QByteArray("not an image"), false,
         QStringLiteral("원본을 열지 못했어요: 그림.webp")},
        {SourceType::screenshot, QStringLiteral("shots/a.png"), imageBytes(40, 30, "PNG"), true, std::nullopt},
        {SourceType::screenshot, QStringLiteral("shots/b.png"), QByteArray("broken"), false, std::nullopt},
    };
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QString id = QStringLiteral("7B0E1D2C-0000-4000-8000-0000000002%1").arg(index++, 2, 10, QLatin1Char('0'));
        putFile(c.path, c.bytes);
        const Source memo = addMemo(id, c.type, QString(), [&](Source &s) {
            // A captured image has no text of its own, so the content is unset and not merely
            // empty.
            s.content.reset();
            (c.type == SourceType::file ? s.filePath : s.screenshotPath) = c.path;
            s.ocrText = QStringLiteral("인식한 글");
            s.windowTitle = QStringLiteral("브라우저 창");
        });
        auto view = makeView(memo);
        const QStringList texts = shownTexts(view->cardContent());
        auto *preview = view->cardContent()->findChild<FittedScreenshot *>();
        EXPECT_EQ(preview != nullptr, c.preview);
        if (c.sentence) {
            EXPECT_TRUE(texts.contains(*c.sentence)) << texts.join(u'|').toStdString();
        }
        // Holds for the broken screenshot alone: its heading must disappear together with the
        // picture.
        if (!c.preview && !c.sentence) {
            EXPECT_FALSE(texts.contains(QStringLiteral("스크린샷")));
        }
        // The source section with the window title is expected in every case, also when the image
        // cannot be read.
        EXPECT_TRUE(texts.contains(QStringLiteral("출처")));
        EXPECT_TRUE(texts.contains(QStringLiteral("브라우저 창")));
        EXPECT_FALSE(texts.contains(QStringLiteral("상태"))); // completed
        if (preview) {
            // A click on the preview opens the file once and tracks it for editing under this
            // memo's id. The path is compared by its end, as the opened address is absolute.
            QTest::mouseClick(preview, Qt::LeftButton);
            ASSERT_EQ(opened.size(), 1);
            EXPECT_TRUE(opened.first().toLocalFile().endsWith(c.path));
            ASSERT_EQ(tracked.size(), 1);
            EXPECT_TRUE(tracked.first().startsWith(id + QLatin1Char('|')));
            // Both lists are emptied so that the next case can again expect exactly one entry.
            opened.clear();
            tracked.clear();
        }
    }
}

TEST_F(SourceDetailViewTest, ScreenshotPreviewKeepsTheImageRatioAndOpensOnClick)
{
    struct Case {
        QImage image;
        int width;
        int height;
    };
    // Height is width times the image's own ratio: 600 × 1000 / 1600 = 375, and 600 × 4000 / 1000
    // = 2400, so a tall image is not capped. A null image has no ratio to use; it answers 100 for
    // a width of 160.
    const QList<Case> cases{{QImage(1600, 1000, QImage::Format_RGB32), 600, 375},
                            {QImage(1000, 4000, QImage::Format_RGB32), 600, 2400},
                            {QImage(), 160, 100}};
    for (const Case &c : cases)
        EXPECT_EQ(FittedScreenshot(c.image, 9, {}).heightForWidth(c.width), c.height);

    int opens = 0;
    FittedScreenshot clickable(QImage(160, 100, QImage::Format_RGB32), 9, [&] { ++opens; });
    clickable.resize(160, 100);
    clickable.show();
    // Close to the corner, to show that the click is taken there and not just in the middle.
    QTest::mouseClick(&clickable, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(opens, 1);
    // An empty callback is allowed, and a click then must not try to call it.
    FittedScreenshot inert(QImage(160, 100, QImage::Format_RGB32), 9, {});
    inert.resize(160, 100);
    inert.show();
    QTest::mouseClick(&inert, Qt::LeftButton); // nothing to run, nothing breaks
}

TEST_F(SourceDetailViewTest, HeaderRenamesInPlaceAndIgnoresBlankOrUnchangedTitles)
{
    const Source memo = addMemo(viewMemoId, SourceType::selectedText, QStringLiteral("원문"), [](Source &s) {
        s.title = QStringLiteral("첫 제목");
        s.application = QStringLiteral("Firefox");
        s.url = QStringLiteral("https://example.com/a/b?c=1");
    });
    auto view = makeView(memo);
    ASSERT_NE(view->titleLabel(), nullptr);
    EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("첫 제목"));
    EXPECT_EQ(view->titleLabel()->toolTip(), QStringLiteral("눌러서 제목 바꾸기"));
    // The texts stand in page order: application first, then the host of the address without path
    // or query, and the link to the original last. Others may come between, so the last one is
    // read with last().
    const QStringList meta = view->metadataTexts();
    ASSERT_GE(meta.size(), 3);
    EXPECT_EQ(meta[0], QStringLiteral("Firefox"));
    EXPECT_EQ(meta[1], QStringLiteral("example.com"));
    // The line shows just the host; the full address is kept in the tooltip.
    EXPECT_EQ(view->pageLinkButton()->toolTip(), *memo.url);
    EXPECT_EQ(meta.last(), QStringLiteral("원문 열기"));
    EXPECT_FALSE(meta.contains(QStringLiteral("직접 편집함")));

    // Return is pressed on a blank title and on the old title with spaces around it. Both leave
    // the stored title alone, and the title can be clicked again for the next round.
    for (const QString &typed : {QStringLiteral("   "), QStringLiteral(" 첫 제목 ")}) {
        QTest::mouseClick(view->titleLabel(), Qt::LeftButton);
        ASSERT_NE(view->renameField(), nullptr);
        view->renameField()->setText(typed);
        QTest::keyClick(view->renameField(), Qt::Key_Return);
        deliverEvents();
        EXPECT_EQ(row(viewMemoId)->title, QStringLiteral("첫 제목"));
    }
    QTest::mouseClick(view->titleLabel(), Qt::LeftButton);
    ASSERT_NE(view->renameField(), nullptr);
    view->renameField()->setText(QStringLiteral("새 제목"));
    QTest::keyClick(view->renameField(), Qt::Key_Return);
    // The rename is stored off the GUI thread; the title row follows its announcement.
    EXPECT_TRUE(quorlin::test::processEventsUntil(
        [&] { return view->titleLabel()->text() == QStringLiteral("새 제목"); }));
    EXPECT_EQ(row(viewMemoId)->title, QStringLiteral("새 제목"));
    EXPECT_TRUE(view->titleLabel()->isVisible());

    // A written memo whose first line is its title shows no title row.
    const QString writtenId = QStringLiteral("7B0E1D2C-0000-4000-8000-000000000011");
    // The heading comes after a blank line, so that line must be skipped when looking for a title
    // in the text.
    auto written = makeView(addMemo(writtenId, SourceType::note, QStringLiteral("\n# 장보기\n- 우유")));
    EXPECT_EQ(written->titleLabel(), nullptr);
    EXPECT_EQ(written->tabs()->segments().first().label, QStringLiteral("메모"));
}

TEST_F(SourceDetailViewTest, AnOpenPageFollowsASchemeSwitchLikeOneOpenedAfterIt)
{
    const Source memo = addMemo(viewMemoId, SourceType::selectedText, QStringLiteral("원문"), [](Source &s) {
        s.title = QStringLiteral("첫 제목");
        s.application = QStringLiteral("Firefox");
    });
    // Pins the scheme the platform reports to light, so the result does not depend on the desktop
    // the test runs on.
    design::Appearance::shared().setPlatformProbe([] { return design::ColorScheme::light; });
    const struct {
        design::AppearanceMode from;
        design::AppearanceMode to;
    } switches[] = {{design::AppearanceMode::light, design::AppearanceMode::dark},
                    {design::AppearanceMode::dark, design::AppearanceMode::light}};
    for (const auto &change : switches) {
        SCOPED_TRACE(change.to == design::AppearanceMode::dark ? "to dark" : "to light");
        // The first page is built under the old scheme and lives through the switch; the second is
        // built afterwards and serves as the reference.
        design::Appearance::shared().apply(change.from);
        auto open = makeView(memo);
        design::Appearance::shared().apply(change.to);
        deliverEvents();
        auto fresh = makeView(memo);
        ASSERT_NE(open->titleLabel(), nullptr);
        // Compared with the theme's current colour as well, because two pages that agree could
        // still both show the old one.
        EXPECT_EQ(open->titleLabel()->palette().color(QPalette::WindowText),
                  design::AppTheme::textPrimary.current());
        // Every label reads as on the page opened after the switch.
        const QList<QLabel *> before = open->findChildren<QLabel *>();
        const QList<QLabel *> after = fresh->findChildren<QLabel *>();
        // Both pages come from the same memo, so their labels are paired by position. Without
        // equal counts the pairs, and the indexing below, would mean nothing.
        ASSERT_EQ(before.size(), after.size());
        for (qsizetype i = 0; i < before.size(); ++i) {
            SCOPED_TRACE(before[i]->text().toStdString());
            // Names with alpha catch a difference in opacity too, and as strings they make a
            // failure readable.
            EXPECT_EQ(before[i]->palette().color(QPalette::WindowText).name(QColor::HexArgb).toStdString(),
                      after[i]->palette().color(QPalette::WindowText).name(QColor::HexArgb).toStdString());
        }
    }
    // Appearance is shared by the whole process, so the mode and the probe are reset for the tests
    // that follow.
    design::Appearance::shared().apply(design::AppearanceMode::light);
    design::Appearance::shared().setPlatformProbe({});
}

TEST_F(SourceDetailViewTest, OriginalsOpenOnlyAsWebAddressesOrFilesInsideTheDataRoot)
{
    struct Case {
        SourceType type;
        std::optional<QString> url;
        std::optional<QString> filePath;
        bool opens;
        bool tracks;
    };
    // Created for the "../outside.txt" case to aim at, so that a refusal is about where the file
    // lies and not about a missing file.
    QFile outside(QDir(tempPath()).filePath(QStringLiteral("outside.txt")));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    putFile(QStringLiteral("files/doc.pdf"), QByteArray("%PDF"));
    // Opening and tracking are separate: a web address opens but has no local file to track, while
    // a file under the data root does both. Other schemes are refused, also file: when it comes
    // from the memo's address. The last case has nothing to open.
    const QList<Case> cases{
        {SourceType::selectedText, QStringLiteral("https://example.com/x"), std::nullopt, true, false},
        {SourceType::selectedText, QStringLiteral("javascript:alert(1)"), std::nullopt, false, false},
        {SourceType::selectedText, QStringLiteral("file:///etc/passwd"), std::nullopt, false, false},
        {SourceType::file, std::nullopt, QStringLiteral("files/doc.pdf"), true, true},
        {SourceType::file, std::nullopt, QStringLiteral("../outside.txt"), false, false},
        {SourceType::screenshot, std::nullopt, std::nullopt, false, false},
    };
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(index);
        const QString id = QStringLiteral("7B0E1D2C-0000-4000-8000-0000000003%1").arg(index++, 2, 10, QLatin1Char('0'));
        auto view = makeView(addMemo(id, c.type, QStringLiteral("글"), [&](Source &s) {
            s.url = c.url;
            s.filePath = c.filePath;
        }));
        // Building the page is not what is tested; only what openOriginal() does from here on
        // counts.
        opened.clear();
        tracked.clear();
        // A refusal may come as no address at all or as an open that does nothing; both leave the
        // lists empty.
        if (const auto url = view->originalUrl())
            view->openOriginal(*url);
        EXPECT_EQ(!opened.isEmpty(), c.opens);
        EXPECT_EQ(!tracked.isEmpty(), c.tracks);
        // The page link never opens anything but a web address either.
        if (view->pageLinkButton()) {
            // The first check may have opened the same address already, so the list is cleared
            // before the link is clicked.
            opened.clear();
            QTest::mouseClick(view->pageLinkButton(), Qt::LeftButton);
            EXPECT_EQ(!opened.isEmpty(), c.url && c.url->startsWith(QStringLiteral("https")));
        }
    }
}

TEST_F(SourceDetailViewTest, MoreMenuOffersWhatTheMemoAllows)
{
    const QString markdownCopy = QStringLiteral("정리본을 마크다운으로 복사");
    // A memo with text, a file path and a note, so the entries for copying, editing and opening
    // all have something to act on.
    auto captured = makeView(writeNote(addMemo(viewMemoId, SourceType::file, QStringLiteral("글"), [](Source &s) {
                                           s.filePath = QStringLiteral("files/doc.pdf");
                                       }).id,
                                       QStringLiteral("# 제목\n\n**굵게** 본문")));
    QStringList texts;
    for (const auto &[text, enabled] : captured->moreMenuItems())
        texts << text;
    // An empty text is a separator. The order is part of the expectation.
    EXPECT_EQ(texts, (QStringList{markdownCopy, QStringLiteral("정리본을 일반 텍스트로 복사"), QString(),
                                  QStringLiteral("위키에 넣기…"), QString(), QStringLiteral("정리본 표현 다듬기"),
                                  QStringLiteral("원본 수정"), QStringLiteral("원문을 다른 앱에서 열기")}));
    captured->triggerMoreMenuItem(QStringLiteral("정리본을 일반 텍스트로 복사"));
    // Plain text loses the "# " and "**" marks but keeps the title line, unlike the note tab,
    // which drops it.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("제목\n\n굵게 본문"));
    EXPECT_EQ(captured->toast()->message(), QStringLiteral("복사되었어요"));
    captured->triggerMoreMenuItem(QStringLiteral("위키에 넣기…"));
    EXPECT_EQ(promotions, 1);
    // Starts editing the original. The items are asked for again afterwards because their enabled
    // state follows the page: refining the note and starting a second edit are off, and the tabs
    // are disabled as well.
    captured->triggerMoreMenuItem(QStringLiteral("원본 수정"));
    for (const auto &[text, enabled] : captured->moreMenuItems()) {
        if (text == QStringLiteral("정리본 표현 다듬기") || text == QStringLiteral("원본 수정")) {
            EXPECT_FALSE(enabled);
        }
    }
    EXPECT_FALSE(captured->tabs()->isEnabled());

    const QString shotId = QStringLiteral("7B0E1D2C-0000-4000-8000-000000000012");
    auto shot = makeView(addMemo(shotId, SourceType::screenshot, QString()));
    texts.clear();
    for (const auto &[text, enabled] : shot->moreMenuItems())
        texts << text;
    // Without a note, text or file path the entries for them are absent, not disabled, and no
    // separator is left at either end.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("위키에 넣기…"), QString(), QStringLiteral("정리본 표현 다듬기")}));
}

TEST_F(SourceDetailViewTest, WrittenMemoEditsThroughTheRichEditorWithItsSaveLabel)
{
    const Source memo = addMemo(viewMemoId, SourceType::note, QStringLiteral("장보기 목록"));
    auto view = makeView(memo);
    ASSERT_NE(view->memoEditor(), nullptr);
    EXPECT_TRUE(view->memoEditor()->isVisible());
    EXPECT_EQ(view->memoEditor()->markdown(), QStringLiteral("장보기 목록"));
    EXPECT_EQ(view->memoSaveStatus()->text(), QStringLiteral("저장됨"));
    // Set through the model, to see the draft arrive in the editor and the label change before
    // anything is stored.
    view->model().setNoteDraft(QStringLiteral("장보기 목록\n\n우유"));
    EXPECT_EQ(view->memoEditor()->markdown(), QStringLiteral("장보기 목록\n\n우유"));
    EXPECT_EQ(view->memoSaveStatus()->text(), QStringLiteral("저장 중…"));
    // Moves the clock by exactly the autosave delay, after which the row must hold the draft.
    advance(SourceDetailModel::memoAutosaveDelay);
    EXPECT_EQ(view->memoSaveStatus()->text(), QStringLiteral("저장됨"));
    EXPECT_EQ(row(viewMemoId)->content, QStringLiteral("장보기 목록\n\n우유"));
    deliverEvents();
    // The stale notice in the summary card, with its button.
    EXPECT_TRUE(shownTexts(view->summaryCard()).contains(QStringLiteral("쓰기를 멈추면 정리본도 새로 만들어요.")));
    EXPECT_NE(buttonNamed(view->summaryCard(), QStringLiteral("지금 정리")), nullptr);

    // Turned on after the first successful save, so the next autosave is the one that fails and
    // the label has to change from saved to failed.
    failUpdates();
    view->model().setNoteDraft(QStringLiteral("바뀐 글"));
    advance(SourceDetailModel::memoAutosaveDelay);
    EXPECT_EQ(view->memoSaveStatus()->text(), QStringLiteral("저장 못 함"));
}

// A written memo body of exactly length characters: numbered Korean lines.
QString memoBodyOfLength(qsizetype length)
{
    QString body;
    // The last line may run past the length before it is cut. A line is 21 characters plus its
    // number, well under 64 for the lengths used here, so the string does not have to grow again.
    body.reserve(length + 64);
    for (int n = 0; body.size() < length; ++n)
        body += QStringLiteral("%1. 오래 모아 둔 메모의 한 줄이에요\n").arg(n);
    // Every character here is one UTF-16 unit, so size() equals the count a reader would make and
    // the cut cannot split a character.
    body.truncate(length);
    return body;
}

struct LongMemoCase {
    const char *name;
    SourceType type;
    qsizetype length;
    bool readOnly;
    // GoogleTest uses this when it prints the parameter, which gives the case name in place of the
    // raw bytes of the struct.
    friend void PrintTo(const LongMemoCase &c, std::ostream *out) { *out << c.name; }
};

// Adds the parameter to the page fixture. Only the TEST_P below runs per case; the tests of the
// base fixture are not repeated.
class LongMemoPageTest : public SourceDetailViewTest, public ::testing::WithParamInterface<LongMemoCase> {};

// A memo body past what the editors handle, read back from its stored row, opens read-only and
// whole without the rich editor ever parsing it: a written memo in the reader under a notice,
// an imported file's original folded as before and unfolded into the reader, neither offering
// an edit. One at the limit still opens in the editor (and offers "수정").
TEST_P(LongMemoPageTest, BodyPastTheEditorsLimitOpensReadOnlyAndWhole)
{
    const LongMemoCase &c = GetParam();
    const QString body = memoBodyOfLength(c.length);
    addMemo(viewMemoId, c.type, body);
    const std::optional<Source> stored = row(viewMemoId);
    // Makes sure storing did not shorten the body, since one character less could move a case to
    // the other side of the limit.
    ASSERT_TRUE(stored && stored->content && stored->content->size() == c.length);
    auto view = makeView(*stored);
    const QString notice = QStringLiteral("50만 자가 넘는 메모는 읽기만 할 수 있어요.");

    editors::LongTextReader *reader = nullptr;
    if (c.type == SourceType::note) {
        // The notice and the read-only state go together: shown past the limit, absent at it.
        EXPECT_EQ(shownTexts(view.get()).contains(notice), c.readOnly);
        if (!c.readOnly) {
            ASSERT_NE(view->memoEditor(), nullptr);
            EXPECT_TRUE(view->memoEditor()->isVisible());
            EXPECT_EQ(view->memoReader(), nullptr);
            return;
        }
        EXPECT_EQ(view->memoEditor(), nullptr);
        // Not even a hidden rich text view may exist, as creating one with this body is what must
        // not happen.
        EXPECT_TRUE(view->findChildren<editors::RichMemoTextView *>().isEmpty());
        reader = view->memoReader();
    } else {
        // A long original is counted off the GUI thread; the button's count follows.
        const QString unfold = QStringLiteral("전체 보기 (%1자)").arg(c.length);
        ASSERT_TRUE(quorlin::test::processEventsUntil(
            [&] { return shownTexts(view->cardContent()).contains(unfold); }));
        EXPECT_EQ(shownTexts(view->cardContent()).contains(QStringLiteral("수정")), !c.readOnly);
        const auto menu = view->moreMenuItems();
        // Past the limit the menu entry stays in its place and is disabled, while the button in
        // the card is gone.
        EXPECT_TRUE(menu.contains(std::pair(QStringLiteral("원본 수정"), !c.readOnly)));
        // Found by its name without the count, which has to match exactly as the text or the
        // accessible name.
        QAbstractButton *more = buttonNamed(view->cardContent(), QStringLiteral("전체 보기"));
        ASSERT_NE(more, nullptr);
        more->click();
        deliverEvents();
        const auto readers = view->cardContent()->findChildren<editors::LongTextReader *>();
        // At the limit the unfolded original is still shown without the reader, and the case ends
        // here.
        if (!c.readOnly) {
            EXPECT_TRUE(readers.isEmpty());
            return;
        }
        ASSERT_EQ(readers.size(), 1);
        reader = readers.first();
    }
    ASSERT_NE(reader, nullptr);
    EXPECT_TRUE(reader->isVisible());
    EXPECT_TRUE(reader->isReadOnly());
    // The reader may take its text in over several event rounds, so the comparison has to wait
    // until it reports being filled.
    ASSERT_TRUE(quorlin::test::processEventsUntil([reader] { return reader->isFilled(); }));
    // EXPECT_TRUE on the comparison, not EXPECT_EQ: a failure would otherwise print both bodies,
    // up to twenty million characters each.
    EXPECT_TRUE(reader->toPlainText() == body);
    if (c.type == SourceType::note) {
        // Other tabs and back: the body is neither reloaded nor written.
        view->model().selectTab(SourceDetailTab::markdown);
        view->model().selectTab(SourceDetailTab::original);
        // Gives a save that the tab changes might have scheduled the time to run, so the row check
        // at the end would notice it.
        advance(SourceDetailModel::memoAutosaveDelay);
        // The same reader is asked after the round trip, so it must have survived the tab changes
        // with its text.
        EXPECT_TRUE(reader->isFilled());
    }
    EXPECT_TRUE(row(viewMemoId)->content == body);
}

// The limit and one past it pin the exact switch for written memos. The twenty million cases show
// that both kinds of page still open and show a body far beyond it.
INSTANTIATE_TEST_SUITE_P(
    Sizes, LongMemoPageTest,
    ::testing::Values(
        LongMemoCase{"written memo at the limit", SourceType::note, editors::RichMemoEditor::largestEditableLength, false},
        LongMemoCase{"written memo one past the limit", SourceType::note, editors::RichMemoEditor::largestEditableLength + 1, true},
        LongMemoCase{"written memo of twenty million characters", SourceType::note, 20'000'000, true},
        LongMemoCase{"file at the limit", SourceType::file, editors::RichMemoEditor::largestEditableLength, false},
        LongMemoCase{"file of twenty million characters", SourceType::file, 20'000'000, true}),
    quorlin::test::CaseNames());

} // namespace
} // namespace quorlin::ui::detail::test
