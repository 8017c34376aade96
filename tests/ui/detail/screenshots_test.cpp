// Draws the polish editor, the original editor with an error and the unfolded history after a
// restore, in both schemes, for looking at by eye (written only when QUORLIN_SHOTS_DIR is set).
#include "detailfixture.h"

#include "support/screenshots.h"
#include "ui/design/theme/appearance.h"
#include "ui/design/theme/apptheme.h"
#include "ui/detail/noteeditorview.h"
#include "ui/detail/originaleditorview.h"
#include "ui/detail/revisionhistoryview.h"
#include "ui/detail/sourcedetailview.h"
#include "platform/settings.h"

#include <QBuffer>
#include <QPainter>

#include <QTest>

namespace quorlin::ui::detail::test {
namespace {

using namespace design;
using storage::SourceRevisionReason;
using storage::SourceType;

// Draws detail-page widgets into pictures in the light and dark schemes and passes each to
// checkAndSaveShot. The first test takes one stored memo through the polish editor, the original
// editor and the history, with a new model per scheme; the second stores a memo per state and
// walks a table of page shots. Both share the process-wide Appearance, so a scheme is applied
// before that round's models and views are made. Stored rows carry over from the light round into
// the dark one, so a change to them must happen once.
class DetailScreenshotsTest : public DetailFixture {
protected:
    static QImage shot(QWidget &widget)
    {
        // The margin is added on both sides, so a 640 by 480 view gives a 688 by 528 picture with
        // the view's corner at (24, 24).
        const int margin = 24;
        QImage picture(widget.size() + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
        // A QImage made from a size holds uninitialised pixels, so the fill has to come before the
        // drawing. It takes the window colour of the scheme applied last.
        picture.fill(Appearance::palette(Appearance::shared().scheme()).color(QPalette::Window));
        // DrawChildren alone leaves out DrawWindowBackground, so the view's own background is not
        // forced onto the picture and the filled colour shows where nothing is painted.
        widget.render(&picture, QPoint(margin, margin), QRegion(), QWidget::DrawChildren);
        return picture;
    }
};

TEST_F(DetailScreenshotsTest, EditorsAndHistoryInBothSchemes)
{
    const QString id = QStringLiteral("7B0E1D2C-0000-4000-8000-000000000003");
    addMemo(id, SourceType::selectedText, QStringLiteral("회의에서 나온 이야기: 다음 주 화요일까지 초안을 보내기로 했다."));
    // Three writes put a hand edit between two notes of the default reason, so the history has a
    // present note and two older versions to show.
    writeNote(id, QStringLiteral("# 회의 정리\n\n- 초안은 다음 주 화요일까지\n- 검토는 목요일"));
    writeNote(id, QStringLiteral("# 회의 정리\n\n- 초안: 화요일\n- 검토: 목요일"), SourceRevisionReason::edit);
    writeNote(id, QStringLiteral("# 회의 정리\n\n- 초안은 화요일까지 보내요\n- 목요일에 함께 검토해요"));

    for (const AppearanceMode mode : {AppearanceMode::light, AppearanceMode::dark}) {
        Appearance::shared().apply(mode);
        const QString scheme = mode == AppearanceMode::light ? QStringLiteral("light") : QStringLiteral("dark");
        SCOPED_TRACE(scheme.toStdString());

        hasQueue = true;
        auto model = makeModel(row(id).value());
        model->appear();
        deliverEvents();
        model->startEditing();
        {
            // The view refers to the model, so it lives in a block of its own and is gone before
            // the model moves on to its next state.
            NoteEditorView view(*model);
            view.resize(640, 480);
            view.show();
            QCoreApplication::processEvents();
            quorlin::test::checkAndSaveShot(view, shot(view), QStringLiteral("memo-polish-editor"), scheme);
        }
        model->cancelEditing();

        // Without a queue the changed original cannot be applied, and the editor stays open with
        // its message. That is the error this picture shows.
        hasQueue = false;
        model->startEditingOriginal();
        {
            OriginalEditorView view(*model);
            view.resize(640, 420);
            view.show();
            model->setOriginalDraft(model->originalDraft() + QStringLiteral("\n장소는 3층 회의실."));
            // The draft is handed over directly. saveOriginalEdit asks the overwrite question for
            // a note marked as hand-edited, and the restored note has that mark by the dark round.
            model->applyOriginal(model->originalDraft());
            QCoreApplication::processEvents();
            quorlin::test::checkAndSaveShot(view, shot(view), QStringLiteral("memo-original-editor-error"), scheme);
        }
        model->cancelEditingOriginal();

        // The restore changes the stored row, which the dark round reads again. Restoring there
        // too would pick another revision, since the one restored has left the list, and the two
        // schemes would show different histories.
        if (mode == AppearanceMode::light) {
            // Copied, because the restore takes this revision out of the list it comes from.
            const auto oldest = model->revisions().last();
            model->restore(oldest);
            deliverEvents();
        }
        model->toggleHistory();
        {
            RevisionHistoryView view(*model);
            view.resize(520, 10);
            // The first resize only settles the width of 520; the height then comes from the hint,
            // so the 10 does not reach the picture.
            view.resize(520, view.sizeHint().height());
            view.show();
            QCoreApplication::processEvents();
            quorlin::test::checkAndSaveShot(view, shot(view), QStringLiteral("memo-history-after-restore"), scheme);
        }
        model->leave();
    }
}

// The memo page as a whole: wide (note with tags beside the summary column), folded and narrow
// layouts, the processing block at 3 of 7, the failed block, a folded long original, a
// screenshot memo, a written memo and one too long to edit.
TEST_F(DetailScreenshotsTest, MemoPageLayoutsAndStatesInBothSchemes)
{
    // Makes animations end at once, so a picture does not catch a page halfway through one. The
    // flag is static and outlives the test unless it is switched back at the end.
    AppTheme::setInstantAnimations(true);
    const QString noteId = QStringLiteral("7B0E1D2C-0000-4000-8000-000000000020");
    addMemo(noteId, SourceType::selectedText, QStringLiteral("회의에서 나온 이야기: 다음 주 화요일까지 초안을 보내기로 했다."),
            [](storage::Source &s) {
                s.title = QStringLiteral("주간 회의 정리");
                s.application = QStringLiteral("Firefox");
                s.url = QStringLiteral("https://wiki.example.com/team/weekly-meeting");
                s.summary = QStringLiteral("초안은 화요일까지 보내고, 목요일에 함께 검토하기로 했어요.");
                s.topics = QStringLiteral("[\"회의\",\"일정\",\"초안\",\"검토\"]");
                s.windowTitle = QStringLiteral("주간 회의 - Firefox");
            });
    writeNote(noteId, QStringLiteral("# 주간 회의 정리\n\n## 결정\n\n- 초안은 **화요일**까지 보내요\n- 목요일에 함께 검토해요\n\n## 할 일\n\n- [x] 회의록 올리기\n- [ ] 초안 쓰기\n- [ ] 검토 일정 잡기"));

    const QString progressId = QStringLiteral("7B0E1D2C-0000-4000-8000-000000000021");
    addMemo(progressId, SourceType::selectedText, QStringLiteral("긴 글"), [](storage::Source &s) {
        s.title = QStringLiteral("긴 보고서");
        s.markdownStatus = storage::MarkdownStatus::processing;
        s.processingStatus = storage::ProcessingStatus::processing;
        s.markdownProgressDone = 3;
        s.markdownProgressTotal = 7;
    });
    const QString failedId = QStringLiteral("7B0E1D2C-0000-4000-8000-000000000022");
    addMemo(failedId, SourceType::selectedText, QStringLiteral("짧은 글"), [](storage::Source &s) {
        s.title = QStringLiteral("정리하지 못한 메모");
        s.markdownStatus = storage::MarkdownStatus::failed;
        s.processingStatus = storage::ProcessingStatus::failed;
    });
    const QString longId = QStringLiteral("7B0E1D2C-0000-4000-8000-000000000023");
    // The 30 characters repeated 80 times give 2,400, long enough for the page to fold the
    // original.
    addMemo(longId, SourceType::selectedText,
            QStringLiteral("오늘 읽은 글에서 기억하고 싶은 부분을 옮겨 적는다. ").repeated(80), [](storage::Source &s) {
                s.title = QStringLiteral("긴 원문");
                s.windowTitle = QStringLiteral("읽을거리");
            });
    const QString shotId = QStringLiteral("7B0E1D2C-0000-4000-8000-000000000024");
    {
        QImage image(1600, 1000, QImage::Format_RGB32);
        image.fill(QColor(0x3A, 0x6E, 0xA5));
        QPainter painter(&image);
        painter.fillRect(QRect(80, 80, 1440, 120), QColor(0xF4, 0xF1, 0xEA));
        painter.fillRect(QRect(80, 260, 900, 640), QColor(0xE8, 0xE2, 0xD6));
        painter.end();
        // The row stores the path relative to the data root, while the file is written under its
        // full path. Both must name the same place for the page to find the picture.
        const QString path = QDir(locations().dataRoot()).filePath(QStringLiteral("screenshots/shot.png"));
        // QImage::save does not create folders, so the folder is made first.
        QDir().mkpath(QFileInfo(path).absolutePath());
        image.save(path);
    }
    addMemo(shotId, SourceType::screenshot, QString(), [](storage::Source &s) {
        // Clears the empty string given to addMemo, so that the memo has no content at all and its
        // text is in ocrText alone.
        s.content.reset();
        s.title = QStringLiteral("대시보드 화면");
        s.screenshotPath = QStringLiteral("screenshots/shot.png");
        s.ocrText = QStringLiteral("이번 달 방문자 12,480명 · 전환율 3.2%");
        s.application = QStringLiteral("Chromium");
    });

    const QString writtenId = QStringLiteral("7B0E1D2C-0000-4000-8000-000000000025");
    addMemo(writtenId, SourceType::note, QStringLiteral("# 장보기\n\n- [ ] 우유\n- [x] 달걀\n\n**토요일** 오전에 가기"),
            [](storage::Source &s) { s.summary = QStringLiteral("토요일 장보기 목록이에요."); });
    // A written memo past what the rich editor takes: read-only under its notice.
    const QString hugeId = QStringLiteral("7B0E1D2C-0000-4000-8000-000000000026");
    // Each line has 20 characters with its line break, so the memo holds 600,000.
    addMemo(hugeId, SourceType::note, QStringLiteral("옮겨 적어 둔 기록의 한 줄이에요.\n").repeated(30'000));

    struct Shot {
        QString name;
        QString id;
        int width;
        bool collapsed;
        // Empty leaves the page on the tab it picks itself. The processing and failed shots name
        // the note's tab, since a captured memo without a note opens on its original.
        std::optional<SourceDetailTab> tab;
    };
    const QList<Shot> shots{
        {QStringLiteral("memo-page-wide-note-tags"), noteId, 1180, false, std::nullopt},
        {QStringLiteral("memo-page-folded"), noteId, 1180, true, std::nullopt},
        {QStringLiteral("memo-page-narrow"), noteId, 760, false, SourceDetailTab::original},
        {QStringLiteral("memo-page-processing-3-of-7"), progressId, 1000, false, SourceDetailTab::markdown},
        {QStringLiteral("memo-page-failed"), failedId, 1000, false, SourceDetailTab::markdown},
        {QStringLiteral("memo-page-long-original"), longId, 1000, false, std::nullopt},
        {QStringLiteral("memo-page-screenshot"), shotId, 1000, false, std::nullopt},
        {QStringLiteral("memo-page-written-memo"), writtenId, 1000, false, std::nullopt},
        {QStringLiteral("memo-page-read-only-memo"), hugeId, 1000, false, std::nullopt},
    };
    for (const AppearanceMode mode : {AppearanceMode::light, AppearanceMode::dark}) {
        Appearance::shared().apply(mode);
        const QString scheme = mode == AppearanceMode::light ? QStringLiteral("light") : QStringLiteral("dark");
        for (const Shot &s : shots) {
            SCOPED_TRACE((s.name + scheme).toStdString());
            // Written for every shot and before the view is made, so the folded shot does not pass
            // its state on to the narrow one after it.
            platform::Settings::setValue(SourceDetailView::summaryCollapsedKey, s.collapsed);
            SourceDetailView view(makeModel(row(s.id).value()), QStringLiteral("전체 메모"), {}, &m_clock);
            view.resize(s.width, 860);
            view.show();
            QCoreApplication::processEvents();
            if (s.tab)
                view.model().selectTab(*s.tab);
            // Selecting a tab can post further work, such as a new layout, which has to run before
            // the drawing.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            quorlin::test::checkAndSaveShot(view, shot(view), s.name, scheme);
        }
    }
    // The setting outlives the views, so it goes back to unfolded for whatever runs next.
    platform::Settings::setValue(SourceDetailView::summaryCollapsedKey, false);
    AppTheme::setInstantAnimations(false);
}

} // namespace
} // namespace quorlin::ui::detail::test
