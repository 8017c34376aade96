// Draws a note and a chat answer in both schemes, for looking at by eye. The pictures are
// written only when QUORLIN_SHOTS_DIR names a folder; the test itself checks that the page is
// laid out cleanly and the text fits its height.
#include "editorsfixture.h"
#include "support/screenshots.h"
#include "ui/design/theme/appearance.h"
#include "ui/editors/markdowntextview.h"
#include "ui/editors/markdowneditorlink.h"
#include "ui/editors/richmemoeditor.h"
#include "ui/editors/richmemoformatstate.h"
#include "ui/editors/richmemotoolbar.h"
#include "ui/editors/richmemotextview.h"

#include <QDir>

#include <functional>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QTextCursor>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quorlin::ui::editors {
namespace {

using namespace design;

// Sample covering headings, inline marks, nested and numbered checklists, a quote, a fenced block,
// a table and a rule. The md delimiter means that only a closing bracket, md and a quote in
// sequence end the raw string, so brackets and quotes can be used freely in the text.
const char *const noteText = R"md(# 주간 계획
읽기와 정리를 함께 해요. **굵게**, *기울임*, ~~취소~~, `inline code`, https://example.test/page).

## 할 일
- [ ] 장보기 목록 정리
- [x] 원고 보내기
  - 두 번째 단계
    - 세 번째 단계
1. 첫째
2. [ ] 번호 달린 할 일

> 인용: 생각은 적어 둘 때 남아요.

```
fn main() {
    println!("안녕");
}
```

| 항목 | 상태 |
|---|---|
| 초안 | 완료 |
| 검토 | 진행 중 |

---
끝.)md";

// Shorter text mixing a numbered list, a bullet straight after it and a link with its own label,
// none of which the note above has in that form.
const char *const answerText = R"md(요약하면 **세 가지**예요.

1. 메모는 `폴더`별로 나뉘어 있어요.
2. 지난주 메모 3개가 관련 있어요.
- 자세한 내용은 [문서](https://example.test/docs)를 보세요.)md";

class EditorsScreenshotsTest : public test::EditorsFixture {
protected:
    // The view at a width, on the scheme's surface, with a margin around: checked and saved.
    static void shoot(const QString &name, const QString &scheme, const QString &text, qreal size,
                      qreal multiple, int width)
    {
        // The page lives on the stack and becomes the parent of the layout and the view, so both
        // go with it when shoot returns. It takes its palette from the shared Appearance, which
        // the caller must have set to the wanted scheme beforehand.
        QWidget page;
        page.setPalette(Appearance::palette(Appearance::shared().scheme()));
        page.setAutoFillBackground(true);
        auto *column = new QVBoxLayout(&page);
        column->setContentsMargins(24, 24, 24, 24);
        auto *view = new MarkdownTextView;
        MarkdownTextView::Content content;
        content.text = text;
        content.bodySize = size;
        content.lineHeightMultiple = multiple;
        view->setContent(content);
        // Nothing here clicks a box, so the handler has no work to do.
        view->setCheckboxHandler([](int) {});
        column->addWidget(view);
        // The 48 is the two 24 pixel margins. Adding it to both sides of the page leaves the view
        // exactly the asked width: 560 gives a page 608 wide. The height was computed for that
        // width, so a changed margin must be changed here too.
        const int height = view->heightForWidth(width) + 48;
        page.resize(width + 48, height);
        page.show();
        // Lets the pending show and layout events run, so that the sizes checked below are the
        // final ones.
        QCoreApplication::processEvents();
        EXPECT_EQ(view->height(), view->heightForWidth(width));
        // The cast drops the fraction of the document's height, so a part of a pixel does not
        // count as text that fails to fit.
        EXPECT_GE(view->height(), int(view->document()->size().height()));
        QImage picture(page.size(), QImage::Format_ARGB32_Premultiplied);
        // A QImage made from a size holds uninitialised pixels, so it is filled before the page is
        // drawn over it.
        picture.fill(AppTheme::surface.current());
        page.render(&picture);
        quorlin::test::checkAndSaveShot(page, picture, name, scheme);
    }
};

TEST_F(EditorsScreenshotsTest, NoteAndAnswerInBothSchemes)
{
    // Appearance is shared by the whole process, so the scheme is applied before shoot builds a
    // page, never while one exists.
    for (const AppearanceMode mode : {AppearanceMode::light, AppearanceMode::dark}) {
        Appearance::shared().apply(mode);
        const QString scheme =
            mode == AppearanceMode::light ? QStringLiteral("light") : QStringLiteral("dark");
        // The checks sit in a helper that runs for both schemes, and the trace tells which one a
        // failure belongs to.
        SCOPED_TRACE(scheme.toStdString());
        // Size, line height multiple and width differ between the two shots, so the height checks
        // run on two layouts: pages 608 and 528 pixels wide.
        shoot(QStringLiteral("markdown-note"), scheme, QString::fromUtf8(noteText), 16, 1.95, 560);
        shoot(QStringLiteral("markdown-answer"), scheme, QString::fromUtf8(answerText), 14.5, 1.72, 480);
    }
}

// Editor sample with three heading levels, three bullet levels and a numbered list that goes on
// after a nested one. The last line is a number and a space with no text after it, so trimming the
// trailing space would change the input.
const char *const memoText = R"md(# 주간 계획
## 이번 주
### 세부 항목
본문에는 **굵게**, *기울임*, ~~취소~~, `inline code`, https://example.test/page 가 섞여요.
- 장보기
  - 우유
    - 두 번째 단계
1. 첫째
2. 둘째
  1. 하위 하나
  2. 하위 둘
3. 셋째
- [x] 원고 보내기
- [ ] 장보기 목록 정리
  - [ ] 영수증 모으기
> 인용: 생각은 적어 둘 때 남아요.
```
fn main() {}
```
4. )md";

// A page on the scheme's surface, drawn into a picture of its size.
QImage pictureOf(QWidget &page)
{
    // The page must already be shown and laid out, as its current size sets the picture's.
    // Rendering draws the page and its child widgets but not separate windows, which is why the
    // menu tests paint their popups on afterwards.
    QImage picture(page.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(AppTheme::surface.current());
    page.render(&picture);
    return picture;
}

// Runs shoot once per scheme with a fresh page on that scheme's palette.
void forBothSchemes(const std::function<void(QWidget &page, const QString &scheme)> &shoot)
{
    // The page is declared inside the loop, so it and its children are destroyed before the next
    // scheme is applied. Callbacks may therefore allocate widgets, add them to the page's layout
    // and leave them, but must not keep pointers to them.
    for (const AppearanceMode mode : {AppearanceMode::light, AppearanceMode::dark}) {
        Appearance::shared().apply(mode);
        const QString scheme =
            mode == AppearanceMode::light ? QStringLiteral("light") : QStringLiteral("dark");
        SCOPED_TRACE(scheme.toStdString());
        QWidget page;
        page.setPalette(Appearance::palette(Appearance::shared().scheme()));
        page.setAutoFillBackground(true);
        shoot(page, scheme);
    }
}

TEST_F(EditorsScreenshotsTest, RichMemoEditorInBothSchemes)
{
    forBothSchemes([](QWidget &page, const QString &scheme) {
        auto *column = new QVBoxLayout(&page);
        column->setContentsMargins(24, 24, 24, 24);
        auto *editor = new RichMemoEditor;
        editor->setMarkdown(QString::fromUtf8(memoText));
        column->addWidget(editor);
        // After the two margins the editor has at most 592 of the 640 pixels of height. Lines
        // added to memoText may need a taller page to keep the fit check below true.
        page.resize(560, 640);
        page.show();
        QCoreApplication::processEvents();
        // Everything fits: the document is shorter than the editor.
        EXPECT_LE(editor->textView()->document()->size().height(), editor->height());
        quorlin::test::checkAndSaveShot(page, pictureOf(page), QStringLiteral("rich-memo-editor"), scheme);
    });
}

TEST_F(EditorsScreenshotsTest, RichMemoToolbarInBothSchemes)
{
    forBothSchemes([](QWidget &page, const QString &scheme) {
        auto *column = new QVBoxLayout(&page);
        // With no margins the column starts at the page's corner, and the menu position used below
        // is counted from there.
        column->setContentsMargins(0, 0, 0, 0);
        const ToolbarAndEditor shown = addToolbarAndEditor(column);
        shown.editor->setMarkdown(QStringLiteral("## 회의 메모\n**굵게** 쓴 문장과 보통 문장."));
        page.resize(560, 260);
        page.show();
        QTextCursor cursor = shown.editor->textView()->textCursor();
        // Counted without the Markdown markers, the heading's text fills positions 0 to 4, the
        // block break is 5 and the bold word is 6 and 7. Position 8 is thus right behind the bold
        // word, and a cursor reports the format of the character before it.
        cursor.setPosition(8);
        // textCursor() returns a copy, so the move takes effect only once the cursor is set back
        // on the view.
        shown.editor->textView()->setTextCursor(cursor);
        QCoreApplication::processEvents();
        EXPECT_TRUE(shown.toolbar->commandButton(design::MarkdownCommand::bold)->isChecked());
        QMenu *menu = shown.toolbar->paragraphMenu();
        // popup() returns at once, where exec() would wait for a choice. The point is mapped to
        // the screen because the menu is a window of its own.
        menu->popup(page.mapToGlobal(QPoint(14, 36)));
        QCoreApplication::processEvents();
        QImage picture = pictureOf(page);
        QPainter painter(&picture);
        // The grabbed menu goes to the same page point it was opened at, so the picture shows it
        // in place. The painter is ended before the picture is handed on.
        painter.drawPixmap(QPoint(14, 36), menu->grab());
        painter.end();
        menu->hide();
        quorlin::test::checkAndSaveShot(page, picture, QStringLiteral("rich-memo-toolbar"), scheme);
    });
}

TEST_F(EditorsScreenshotsTest, RichMemoChecklistAndContextMenuInBothSchemes)
{
    forBothSchemes([](QWidget &page, const QString &scheme) {
        auto *column = new QVBoxLayout(&page);
        column->setContentsMargins(24, 24, 24, 24);
        auto *editor = new RichMemoEditor;
        editor->setMarkdown(QStringLiteral("## 장보기\n- [ ] 우유\n- [ ] 달걀\n  - [ ] 유정란\n- [ ] 빵"));
        column->addWidget(editor);
        page.resize(420, 400);
        page.show();
        QCoreApplication::processEvents();
        RichMemoTextView *view = editor->textView();
        // Ticks two boxes the way a user does, by clicking them.
        for (const int number : {1, 3}) {
            const QTextBlock block = view->document()->findBlockByNumber(number);
            const QTextLine line = block.layout()->lineAt(0);
            // The x grows by 32 per level from 18, so depth 0 is clicked at 18 and depth 1 at 50.
            // The y is the middle of the block's first line. Both are document coordinates used as
            // viewport ones, which holds only while the view is not scrolled.
            const qreal depth = RichMemoStyler::blockOf(block).depth();
            const QPointF box(depth * 32 + 18, block.layout()->position().y() + line.y()
                                                   + line.height() / 2);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box.toPoint());
        }
        // Only the clicked items change: the second one stays open although the item nested in it
        // is ticked.
        EXPECT_EQ(editor->markdown(),
                  QStringLiteral("## 장보기\n- [x] 우유\n- [ ] 달걀\n  - [x] 유정란\n- [ ] 빵"));
        quorlin::test::checkAndSaveShot(page, pictureOf(page), QStringLiteral("rich-memo-checklist"),
                                        scheme);

        QTextCursor cursor = view->textCursor();
        // The first call moves anchor and position together, the second moves the position alone,
        // which selects the two characters at 5 and 6.
        cursor.setPosition(5);
        cursor.setPosition(7, QTextCursor::KeepAnchor);
        view->setTextCursor(cursor);
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(80, 60),
                                view->viewport()->mapToGlobal(QPoint(80, 60)));
        // sendEvent delivers the event before it returns, so the menu has to be open by the next
        // line. A menu run with exec() would hold the test here.
        QCoreApplication::sendEvent(view->viewport(), &event);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // A failed assertion leaves only this callback, so the other scheme still runs.
        ASSERT_TRUE(menu);
        QImage picture = pictureOf(page);
        QPainter painter(&picture);
        // The event's viewport point (80, 60) plus the page margin of 24 on each axis gives (104,
        // 84). The sum takes the viewport to start at the editor's corner.
        painter.drawPixmap(QPoint(104, 84), menu->grab());
        painter.end();
        // Closed before the page goes away, so the next scheme cannot pick up this popup as the
        // active one.
        menu->close();
        quorlin::test::checkAndSaveShot(page, picture, QStringLiteral("rich-memo-context-menu"), scheme);
    });
}

} // namespace
} // namespace quorlin::ui::editors
