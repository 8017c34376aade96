// Draws the memo list (normal, compact and selecting rows; the folder view; a search with the
// chat row, wiki rows and the meaning section) and the selection bar, in both schemes, for
// looking at by eye. Pictures are written only when QUORLIN_SHOTS_DIR names a folder.
#include "listfixture.h"
#include "support/screenshots.h"
#include "ui/design/theme/appearance.h"
#include "ui/library/calendarpopover.h"
#include "ui/library/lazycolumn.h"
#include "ui/library/libraryfilterbar.h"
#include "ui/library/memoriesview.h"
#include "ui/library/selectionbar.h"

#include <QCursor>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quorlin::test {
namespace {

using namespace ui::design;
using ui::library::LibraryModel;

class LibraryScreenshotsTest : public ListFixture {
protected:
    void storeSamples()
    {
        makeFolder(QStringLiteral("여행"));
        makeFolder(QStringLiteral("제주"), QStringLiteral("여행"));
        makeFolder(QStringLiteral("업무"));
        const struct {
            const char *id, *title, *summary, *topics, *folder, *application, *url;
            storage::SourceType type;
            storage::ProcessingStatus status;
            int minutesAgo;
        } rows[] = {
            {"A", "제주 올레길 7코스", "외돌개에서 시작해 월평까지 이어지는 해안 길. 중간에 카페가 많고 일몰이 좋다.",
             R"(["여행","제주","걷기","바다"])", "여행/제주", nullptr, nullptr, storage::SourceType::note,
             storage::ProcessingStatus::completed, 20},
            {"B", "항공권 가격 비교", "김포–제주 왕복 최저가 정리", R"(["항공권"])", "여행", "Firefox",
             "https://www.example.com/flights", storage::SourceType::selectedText,
             storage::ProcessingStatus::processing, 60},
            {"C", "회의록 스크린샷", nullptr, nullptr, "업무", nullptr, nullptr, storage::SourceType::screenshot,
             storage::ProcessingStatus::failed, 120},
            {"D", "장보기 목록", "우유, 달걀, 사과, 두부", R"(["생활"])", nullptr, nullptr, nullptr,
             storage::SourceType::note, storage::ProcessingStatus::completed, 3000},
            {"E", "숙소 후기 모음", "애월 쪽 숙소 세 곳의 장단점", R"(["여행","숙소"])", nullptr, "Safari",
             "https://blog.example.org/a", storage::SourceType::selectedText,
             storage::ProcessingStatus::completed, 5000},
        };
        for (const auto &row : rows) {
            storage::Source source = memo(row.id, row.minutesAgo,
                                          row.folder ? std::optional<QString>(QString::fromUtf8(row.folder)) : std::nullopt,
                                          row.type);
            source.title = QString::fromUtf8(row.title);
            if (row.summary)
                source.summary = QString::fromUtf8(row.summary);
            if (row.topics)
                source.topics = QString::fromUtf8(row.topics);
            if (row.application)
                source.application = QString::fromUtf8(row.application);
            if (row.url)
                source.url = QString::fromUtf8(row.url);
            source.processingStatus = row.status;
            store(source);
        }
        storeWikiWith("W1", "제주 여행 계획", {"A", "B"});
        storeWikiWith("W2", "여행 준비물", {"A"});
        storeWikiWith("W3", "걷기 좋은 길", {"A"});
    }

    static QImage shot(QWidget &widget)
    {
        QImage picture(widget.size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Appearance::palette(Appearance::shared().scheme()).color(QPalette::Window));
        widget.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        return picture;
    }
};

TEST_F(LibraryScreenshotsTest, ListFormsAndSelectionBarInBothSchemes)
{
    storeSamples();
    search::WikiSearchResult wiki;
    wiki.wiki.id = QStringLiteral("W1");
    wiki.wiki.title = QStringLiteral("제주 여행 계획");
    wiki.wiki.summary = QStringLiteral("올레길 코스와 숙소, 항공권 가격을 한곳에 모은 위키");
    wiki.wiki.memberCount = 2;
    semantic = [wiki](const QString &, LibraryModel::SemanticDone done) {
        done(LibraryModel::SemanticMatches{{"E", "D"}, {wiki}}, {});
        return true;
    };
    for (const AppearanceMode mode : {AppearanceMode::light, AppearanceMode::dark}) {
        Appearance::shared().apply(mode);
        const QString scheme = mode == AppearanceMode::light ? QStringLiteral("light") : QStringLiteral("dark");
        SCOPED_TRACE(scheme.toStdString());
        list.reset();
        // The pointer away from every row, so no hover fill shows.
        QCursor::setPos(-1000, -1000);
        open(workspace::LibraryItem::all());
        list->resize(900, 640);

        // The folder view with both folders open.
        folders->reveal(QStringLiteral("여행/제주"));
        if (!folders->expanded().contains(QStringLiteral("업무")))
            folders->toggle(QStringLiteral("업무"));
        checkAndSaveShot(*list, shot(*list), QStringLiteral("library-folders"), scheme);

        // A drag of a memo over the nested 제주 section: it alone lights up.
        const QRect jeju = list->column()->entryRect(list->entryIndexOfFolder(QStringLiteral("여행/제주")));
        ASSERT_TRUE(list->dragOver(QPointF(jeju.center()), QStringLiteral("quorlin-memos:A")));
        checkAndSaveShot(*list, shot(*list), QStringLiteral("library-folders-drop"), scheme);
        list->dragLeft();

        // A search: the chat row, a wiki row, memo rows and the meaning section.
        model->setSearchText(QStringLiteral("제주"));
        model->submitSearch();
        // The text matches are read off the GUI thread: until they arrive no memo row shows.
        settle();
        checkAndSaveShot(*list, shot(*list), QStringLiteral("library-search"), scheme);

        list->setCompactRows(true);
        checkAndSaveShot(*list, shot(*list), QStringLiteral("library-search-compact"), scheme);
        list->setCompactRows(false);

        // Selecting, with the bar under the list.
        QWidget page;
        auto *column = new QVBoxLayout(&page);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        list->setParent(&page);
        column->addWidget(list.get(), 1);
        auto *bar = new ui::library::SelectionBar(*list);
        column->addWidget(bar);
        page.resize(900, 700);
        page.show();
        selection->begin();
        selection->toggleMemo("A");
        selection->toggleMemo("E");
        // The hint's new text asks for a new layout, as the event loop gives it before a paint.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        checkAndSaveShot(page, shot(page), QStringLiteral("library-selecting"), scheme);
        list->setParent(nullptr);
    }
}

TEST_F(LibraryScreenshotsTest, ScreenFilterBarCalendarAndUndoBannerInBothSchemes)
{
    storeSamples();
    for (const AppearanceMode mode : {AppearanceMode::light, AppearanceMode::dark}) {
        Appearance::shared().apply(mode);
        const QString scheme = mode == AppearanceMode::light ? QStringLiteral("light") : QStringLiteral("dark");
        SCOPED_TRACE(scheme.toStdString());
        QCursor::setPos(-1000, -1000);
        ui::library::MemoriesView::Setup setup;
        setup.model.item = workspace::LibraryItem::folder(QStringLiteral("여행"));
        setup.model.sources = sources.get();
        setup.model.wikis = wikis.get();
        setup.model.calls = &calls;
        setup.model.now = [] { return memo("now").capturedAt; };
        setup.model.timeZone = QTimeZone("Asia/Seoul");
        setup.folders = folders.get();
        setup.services = services();
        setup.navigate = [](const workspace::LibraryItem &) {};
        setup.calendar.now = [] { return memo("now").capturedAt; };
        setup.calendar.firstDayOfWeek = Qt::Sunday;
        ui::library::MemoriesView view(setup);
        view.resize(1100, 720);
        view.show();
        QApplication::processEvents();
        EXPECT_TRUE(processEventsUntil([&] { return !view.model().isLoading(); }));
        folders->reveal(QStringLiteral("여행/제주"));

        // Active chips: a wiki segment, a kind and a date range.
        view.model().setWikiFilter(ui::library::WikiFilter::linked);
        view.filterBar()->chooseKind(ui::library::KindFilter::note);
        const QDate today = memo("now").capturedAt.toTimeZone(QTimeZone("Asia/Seoul")).date();
        view.model().setDateFilter(ui::library::DateRangeFilter::between(
            today.addDays(-3).startOfDay(QTimeZone("Asia/Seoul")), today.startOfDay(QTimeZone("Asia/Seoul")),
            QTimeZone("Asia/Seoul")));
        QApplication::processEvents();
        checkAndSaveShot(view, shot(view), QStringLiteral("library-screen-filters"), scheme);
        view.model().setWikiFilter(ui::library::WikiFilter::all);
        view.filterBar()->chooseKind(ui::library::KindFilter::all);
        view.model().setDateFilter(std::nullopt);

        // The calendar mid-pick: the anchor on the 18th, the pointer on the 12th, dots of 1, 3
        // and 6 memos, today (the 20th) outlined.
        {
            const QTimeZone seoul("Asia/Seoul");
            ui::library::CalendarPopover::Setup calendarSetup;
            const int perDay[][2] = {{3, 1}, {9, 3}, {12, 2}, {14, 6}, {18, 1}, {20, 5}, {24, 1}};
            for (const auto &day : perDay)
                for (int i = 0; i < day[1]; ++i)
                    calendarSetup.capturedDates.append(QDateTime(QDate(2025, 6, day[0]), QTime(9 + i, 0), seoul));
            calendarSetup.zone = seoul;
            calendarSetup.now = [seoul] { return QDateTime(QDate(2025, 6, 20), QTime(12, 0), seoul); };
            calendarSetup.locale = QLocale(QLocale::Korean, QLocale::SouthKorea);
            calendarSetup.firstDayOfWeek = Qt::Sunday;
            ui::library::CalendarPopover calendar(calendarSetup);
            calendar.show();
            calendar.select(QDate(2025, 6, 18));
            calendar.hoverDay(QDate(2025, 6, 12));
            QApplication::processEvents();
            checkAndSaveShot(calendar, shot(calendar), QStringLiteral("library-calendar-picking"), scheme);
        }

        // Selecting: the bar under the list.
        view.selection().begin();
        view.selection().toggleMemo("A");
        view.selection().toggleMemo("B");
        QApplication::processEvents();
        checkAndSaveShot(view, shot(view), QStringLiteral("library-screen-selecting"), scheme);
        view.selection().end();

        // A deletion waiting for its undo.
        view.model().scheduleDeletion({view.model().sources().first().source()});
        QApplication::processEvents();
        // The banner floats over the bottom of the list, as a toast does.
        checkAndSaveShot(view, shot(view), QStringLiteral("library-screen-undo"), scheme,
                         {.mayOverlap = {QStringLiteral("undoBanner")}});
        view.model().undoDeletion();
    }
}

} // namespace
} // namespace quorlin::test
