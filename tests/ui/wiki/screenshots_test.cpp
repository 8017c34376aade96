// Draws the promotion sheet (three groups, one memo the routing was unsure of, one memo left
// out) and an open picker with a typed row, in both schemes, for looking at by eye. The
// pictures are written only when QUORLIN_SHOTS_DIR names a folder; the test checks that each
// one is laid out cleanly.
#include "sheetfixture.h"
#include "wikilistfixture.h"
#include "support/screenshots.h"
#include "ui/design/theme/appearance.h"
#include "ui/wiki/promotionmemorow.h"
#include "ui/wiki/lintsuggestioncard.h"
#include "ui/wiki/newwikifolderdialog.h"
#include "ui/wiki/wikifoldergroupview.h"
#include "ui/wiki/promotionsheetdialog.h"
#include "ui/wiki/wikirowview.h"
#include "ui/wiki/wikigraphview.h"
#include "ui/wiki/wikilistview.h"
#include "ui/wiki/wikidestinationpicker.h"

#include "platform/settings.h"

#include <QCheckBox>
#include <QDir>
#include <QVBoxLayout>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace quorlin::ui::wiki {
namespace {

using namespace design;
using platform::Settings;

// Reuses the sheet fixture's migrated database and its pages alpha, beta and longPage, and adds
// two helpers: one builds list pages in memory, the other renders a widget into an image. Nothing
// from listPages() is stored, so its ids w1 to w4 exist only in the widgets that are handed the
// list.
class WikiScreenshotsTest : public test::SheetFixture {
protected:
    // Four pages covering the row marks: completed, completed needing attention, organizing,
    // failed and edited by hand.
    static QList<storage::Wiki> listPages()
    {
        QList<storage::Wiki> pages;
        // A null summary or folder leaves that field of the page unset, while an empty string sets
        // it to empty text. The second row has an empty summary and the fourth a null one, so both
        // forms are drawn.
        const struct {
            const char *title;
            const char *summary;
            const char *folder;
            storage::MarkdownStatus status;
            bool edited;
            qint64 members;
        } rows[] = {
            {"제주 여행 계획", "올레길 코스와 숙소, 항공권 가격을 한곳에 모은 위키", "여행",
             storage::MarkdownStatus::completed, false, 6},
            {"제주 여행", "", "여행", storage::MarkdownStatus::completed, false, 0},
            {"읽은 책 정리", "올해 읽은 책에서 남기고 싶은 구절과 짧은 감상", nullptr,
             storage::MarkdownStatus::processing, false, 4},
            {"회의록", nullptr, "업무", storage::MarkdownStatus::failed, true, 2},
        };
        int index = 0;
        for (const auto &row : rows) {
            storage::Wiki wiki;
            // The index is raised before use, so ids run from w1 to w4. The lint card and the
            // attention set further down name pages by these ids, so reordering the rows changes
            // which page they point at.
            wiki.id = QStringLiteral("w%1").arg(++index);
            wiki.title = QString::fromUtf8(row.title);
            if (row.summary)
                wiki.summary = QString::fromUtf8(row.summary);
            if (row.folder)
                wiki.folder = QString::fromUtf8(row.folder);
            wiki.markdownStatus = row.status;
            wiki.markdownEdited = row.edited;
            wiki.memberCount = row.members;
            // Ages count back from the time of the run: w1 was created 10 days ago and updated
            // yesterday, w4 created 40 days ago and updated 4 days ago. Multiplying only the
            // creation age keeps each page created before it was updated.
            wiki.createdAt = QDateTime::currentDateTime().addDays(-index * 10);
            wiki.updatedAt = QDateTime::currentDateTime().addDays(-index);
            pages.append(wiki);
        }
        return pages;
    }

    // Renders the widget with a border of 16 pixels on each side, so a 300 by 340 picker gives a
    // 332 by 372 picture. The widget should already be laid out, since its current size decides
    // the picture's.
    static QImage shot(QWidget &widget)
    {
        const int margin = 16;
        QImage picture(widget.size() + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised memory, so the fill has to come before the render. It
        // uses the window colour of the current scheme, which also shows in the margin and
        // wherever the widget paints nothing.
        picture.fill(Appearance::palette(Appearance::shared().scheme()).color(QPalette::Window));
        // Passing DrawChildren alone drops the default DrawWindowBackground flag, so Qt does not
        // force the widget's own background over the colour filled in above.
        widget.render(&picture, QPoint(margin, margin), QRegion(), QWidget::DrawChildren);
        return picture;
    }
};

// The memos are stored once, then each scheme builds its own widgets and takes six pictures of
// them. Widgets are made after the scheme is applied, so none is carried over from light to dark.
TEST_F(WikiScreenshotsTest, SheetAndPickerInBothSchemes)
{
    const storage::Source m1 = memo(QStringLiteral("m1"), QStringLiteral("제주 올레길 7코스 메모"));
    const storage::Source m2 = memo(QStringLiteral("m2"), QStringLiteral("항공권 가격 비교 스크린샷"),
                                    storage::SourceType::screenshot);
    const storage::Source m3 = memo(QStringLiteral("m3"), QStringLiteral("숙소 후기 모음"), storage::SourceType::selectedText);
    const storage::Source m4 = memo(QStringLiteral("m4"), QStringLiteral("읽다 만 책 구절"), storage::SourceType::file);
    const storage::Source m5 = memo(QStringLiteral("m5"), QStringLiteral("장보기 목록"));
    // Routing is scripted: m1, m3 and m5 each have an auto-selected page, m2 has only beta as a
    // candidate that was not selected, and m4 has no candidate but a topic of its own, "독서".
    const QList<quorlin::wiki::WikiRoutingSuggestion> routing{
        routed(m1, {{alpha, true}}), routed(m2, {{beta, false}}), routed(m3, {{beta, true}}),
        routed(m4, {}, QStringLiteral("독서")), routed(m5, {{alpha, true}})};

    for (const AppearanceMode mode : {AppearanceMode::light, AppearanceMode::dark}) {
        Appearance::shared().apply(mode);
        const QString scheme = mode == AppearanceMode::light ? QStringLiteral("light") : QStringLiteral("dark");
        // Both schemes run the same checks, so the trace adds the scheme's name to a failure
        // message.
        SCOPED_TRACE(scheme.toStdString());

        PromotionSheetDialog sheet({m1, m2, m3, m4, m5}, services(routing));
        sheet.show();
        // Routing is computed while events are processed, so the test waits up to 20 seconds for
        // it. The edits below need the finished groups, and the assertion ends the test if they
        // never come.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.model().isComputing(); }, 20000));
        sheet.model().setMode(quorlin::wiki::PromotionChoices::Mode::split);
        // Groups are addressed by key, and a stored page's key is "wiki:" followed by its id, so
        // "wiki:a" is the group of Alpha, the page m5 was routed to.
        sheet.model().removeMemo(QStringLiteral("m5"), QStringLiteral("wiki:a"));
        // m2 goes where routing was unsure of it: its row carries the badge.
        for (const auto &group : sheet.model().choices().groups()) {
            // The move needs the key of the group m2 leaves. That group is found by its title,
            // which is the default topic routed() gave m2.
            if (group.title == QStringLiteral("여행"))
                sheet.model().moveMemo(QStringLiteral("m2"), group.key, quorlin::wiki::DestinationChoice::existing(beta));
        }
        // Widgets released with deleteLater() are not destroyed by a plain processEvents() when no
        // event loop is running. Sending the deferred deletes here keeps rows replaced by the
        // edits above out of the picture, and out of reach of the findChild() call below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        // The pointer over the first row shows its handle, picker and remove button.
        hover(*sheet.findChild<PromotionMemoRow *>(), true);
        quorlin::test::checkAndSaveShot(sheet, shot(sheet), QStringLiteral("promotion-sheet"), scheme);
        // The same sheet is switched to the other mode instead of being rebuilt, so this picture
        // also shows the result of the edits made in split mode.
        sheet.model().setMode(quorlin::wiki::PromotionChoices::Mode::single);
        QCoreApplication::processEvents();
        quorlin::test::checkAndSaveShot(sheet, shot(sheet), QStringLiteral("promotion-sheet-single"), scheme);
        sheet.hide();

        // Three pages are offered, with beta recommended on the strength of two memos and "여행" as
        // the suggested name. No page is excluded and none is preselected.
        WikiDestinationPicker picker({{{alpha, beta, longPage}, {{beta, 2}}, QStringLiteral("여행"), std::nullopt},
                                      std::nullopt,
                                      {},
                                      QSize(300, 340)});
        picker.show();
        // "Alpha" and "Beta" both contain the letter and neither equals it, so the list can show
        // matching pages together with the row that makes a new page from the typed text.
        QTest::keyClicks(picker.searchField(), QStringLiteral("a"));
        QCoreApplication::processEvents();
        quorlin::test::checkAndSaveShot(picker, shot(picker), QStringLiteral("destination-picker-typed"), scheme);
        picker.hide();

        const QList<storage::Wiki> pages = listPages();
        NewWikiFolderDialog folderSheet(pages);
        folderSheet.show();
        // The name typed is the folder that w1 and w2 are already in.
        folderSheet.nameField()->setText(QStringLiteral("여행"));
        folderSheet.checkboxes()[0]->setChecked(true);
        folderSheet.checkboxes()[2]->setChecked(true);
        QCoreApplication::processEvents();
        quorlin::test::checkAndSaveShot(folderSheet, shot(folderSheet), QStringLiteral("new-folder-sheet"), scheme);
        folderSheet.hide();

        // A bare widget stands in for the list page's column. The layout makes it the parent of
        // each row, so the rows are destroyed with it at the end of the pass.
        QWidget rows;
        rows.resize(480, 10);
        auto *column = new QVBoxLayout(&rows);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        // One timestamp is shared by the four rows, so their ages are measured from the same
        // moment.
        const QDateTime now = QDateTime::currentDateTime();
        // The two flags differ from row to row: true and false, both true, both false, false and
        // true. Together the four rows draw every combination.
        column->addWidget(new WikiRowView(pages[0], 3, true, false, now));
        column->addWidget(new WikiRowView(pages[1], 0, true, true, now));
        column->addWidget(new WikiRowView(pages[2], 1, false, false, now));
        column->addWidget(new WikiRowView(pages[3], 0, false, true, now));
        // The height can be taken from the size hint only now that the layout holds the rows; the
        // 10 given at the start was a placeholder. The width stays at 480.
        rows.resize(480, rows.sizeHint().height());
        rows.show();
        QCoreApplication::processEvents();
        quorlin::test::checkAndSaveShot(rows, shot(rows), QStringLiteral("wiki-rows"), scheme);
        rows.hide();

        // The attention view's lint card above the folder groups, as the list page stacks them.
        QWidget list;
        list.resize(520, 10);
        auto *stack = new QVBoxLayout(&list);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(16);
        quorlin::wiki::LintSuggestion duplicate;
        // The suggestion is filled in by hand, with no lint run behind it. Its id, its two page
        // ids and its title all refer to the first two pages of listPages().
        duplicate.id = QStringLiteral("dup:w1|w2");
        duplicate.kind = quorlin::wiki::LintKind::duplicate;
        duplicate.primaryWikiId = QStringLiteral("w1");
        duplicate.secondaryWikiId = QStringLiteral("w2");
        duplicate.title = QStringLiteral("제주 여행 계획 · 제주 여행");
        duplicate.message = QStringLiteral("두 위키가 같은 주제를 다루는 것 같아요. 하나로 합치면 찾기 쉬워져요.");
        stack->addWidget(new LintSuggestionCard(duplicate, {}));
        const QStringList folderNames{QStringLiteral("업무"), QStringLiteral("여행")};
        // Only w3, the page still being organized, is left out of the attention set.
        const QSet<QString> attention{QStringLiteral("w1"), QStringLiteral("w2"), QStringLiteral("w4")};
        for (const auto &group : quorlin::wiki::wikiFolderGroups(folderNames, pages, false)) {
            // The third argument is true for the "업무" group alone, so the groups are not all drawn
            // in the same state. The braces carry a count of 3 for w1, the attention set and the
            // folder names.
            stack->addWidget(new WikiFolderGroupView(group, false, group.key == QStringLiteral("업무"),
                                                     {{{QStringLiteral("w1"), 3}}, attention, folderNames},
                                                     {}));
        }
        list.resize(520, list.sizeHint().height());
        list.show();
        QCoreApplication::processEvents();
        quorlin::test::checkAndSaveShot(list, shot(list), QStringLiteral("wiki-groups-with-lint"), scheme);
    }
}

// The wiki list page and its map: the list with the attention banner and a lint card, the map
// of pages a–e (links a–b and c–d), a selected page with its panel, and the empty states.
class WikiListScreenshotsTest : public test::WikiListFixture {
protected:
    // Unlike shot() above, this adds no margin: the picture is exactly the size of the page.
    static QImage picture(QWidget &widget)
    {
        QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Appearance::palette(Appearance::shared().scheme()).color(QPalette::Window));
        widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }
};

// Walks one list page through its states and photographs each in both schemes. The steps build on
// each other: the empty state needs a database without pages, and the map without links has to be
// taken before any link is stored.
TEST_F(WikiListScreenshotsTest, ListMapAndEmptyStatesInBothSchemes)
{
    const QList<std::pair<AppearanceMode, QString>> schemes{{AppearanceMode::light, QStringLiteral("light")},
                                                            {AppearanceMode::dark, QStringLiteral("dark")}};
    // Photographs whatever page the fixture currently holds, so page() must have been called
    // first. The widget is not rebuilt between schemes, which means each picture also shows that a
    // live page follows a scheme change.
    const auto take = [&](const QString &name) {
        for (const auto &[mode, scheme] : schemes) {
            Appearance::shared().apply(mode);
            // The scheme change has to be worked through before the widget is rendered, or the
            // picture could mix old and new colours.
            settle();
            quorlin::test::checkAndSaveShot(*m_page, picture(*m_page), name, scheme);
        }
        // Going back to light gives each following step the same starting scheme.
        Appearance::shared().apply(AppearanceMode::light);
    };

    page(QSize(900, 560));
    take(QStringLiteral("wiki-list-empty"));

    storePage("a", QStringLiteral("제주 여행"), 6, QStringLiteral("여행"), 3,
              storage::MarkdownStatus::completed, QStringLiteral("올레길 코스와 숙소, 항공권 가격"));
    // Shares both title and folder with page "a" and has a count of 0.
    storePage("b", QStringLiteral("제주 여행"), 0, QStringLiteral("여행"), 2);
    storePage("c", QStringLiteral("읽은 책 정리"), 4, std::nullopt, 5, storage::MarkdownStatus::completed,
              QStringLiteral("올해 읽은 책에서 남기고 싶은 구절"));
    storePage("d", QStringLiteral("회의록"), 2, QStringLiteral("업무"), 1, storage::MarkdownStatus::failed);
    storePage("e", QStringLiteral("장보기"), 1, std::nullopt, 4);
    // The page is opened again after the five pages are stored, and a little taller. The pointer
    // is taken from this call because the earlier page was built for the empty database.
    WikiListView *view = &page(QSize(900, 620));
    view->model().setLayout(quorlin::wiki::WikiLayout::map);
    take(QStringLiteral("wiki-map-no-links"));
    view->model().setLayout(quorlin::wiki::WikiLayout::list);
    view->model().toggleAttention();
    take(QStringLiteral("wiki-list-attention"));
    // The toggle is undone before the next picture; left on, the groups would be shown with the
    // attention filter still applied.
    view->model().toggleAttention();
    take(QStringLiteral("wiki-list-groups"));
    // None of the stored titles or summaries contains this text, so the list comes up empty
    // because of the filter and not for lack of pages.
    view->model().setFilterText(QStringLiteral("없는 말"));
    take(QStringLiteral("wiki-list-filter-empty"));
    view->model().clearFilter();

    storeLink("a", "b", 0.9);
    storeLink("c", "d");
    // The links were written straight to the database after the model had loaded, so it has to
    // read again before the map can show them.
    view->model().reload();
    view->model().setLayout(quorlin::wiki::WikiLayout::map);
    settle();
    // The graph is used through a pointer just below, so the test stops here if the map did not
    // produce one.
    ASSERT_TRUE(view->graph());
    take(QStringLiteral("wiki-map-a-e"));
    view->graph()->setSelected(QStringLiteral("a"));
    take(QStringLiteral("wiki-map-selected"));
    view->model().setLayout(quorlin::wiki::WikiLayout::list);
}

} // namespace
} // namespace quorlin::ui::wiki
