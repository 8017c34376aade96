// Draws the polish editor, the original editor with an error and the unfolded history after a
// restore, in both schemes, for looking at by eye (written only when QUORLIN_SHOTS_DIR is set).
#include "detailfixture.h"

#include "support/screenshots.h"
#include "ui/design/appearance.h"
#include "ui/detail/noteeditorview.h"
#include "ui/detail/originaleditorview.h"
#include "ui/detail/revisionhistoryview.h"

#include <QTest>

namespace quorlin::ui::detail::test {
namespace {

using namespace design;
using storage::SourceRevisionReason;
using storage::SourceType;

class DetailScreenshotsTest : public DetailFixture {
protected:
    static QImage shot(QWidget &widget)
    {
        const int margin = 24;
        QImage picture(widget.size() + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Appearance::palette(Appearance::shared().scheme()).color(QPalette::Window));
        widget.render(&picture, QPoint(margin, margin), QRegion(), QWidget::DrawChildren);
        return picture;
    }
};

TEST_F(DetailScreenshotsTest, EditorsAndHistoryInBothSchemes)
{
    const QString id = QStringLiteral("7B0E1D2C-0000-4000-8000-000000000003");
    addMemo(id, SourceType::selectedText, QStringLiteral("회의에서 나온 이야기: 다음 주 화요일까지 초안을 보내기로 했다."));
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
        model->startEditing();
        {
            NoteEditorView view(*model);
            view.resize(640, 480);
            view.show();
            QCoreApplication::processEvents();
            quorlin::test::checkAndSaveShot(shot(view), QStringLiteral("memo-polish-editor"), scheme);
        }
        model->cancelEditing();

        hasQueue = false;
        model->startEditingOriginal();
        {
            OriginalEditorView view(*model);
            view.resize(640, 420);
            view.show();
            model->setOriginalDraft(model->originalDraft() + QStringLiteral("\n장소는 3층 회의실."));
            model->applyOriginal(model->originalDraft());
            QCoreApplication::processEvents();
            quorlin::test::checkAndSaveShot(shot(view), QStringLiteral("memo-original-editor-error"), scheme);
        }
        model->cancelEditingOriginal();

        if (mode == AppearanceMode::light) {
            const auto oldest = model->revisions().last();
            model->restore(oldest);
        }
        model->toggleHistory();
        {
            RevisionHistoryView view(*model);
            view.resize(520, 10);
            view.resize(520, view.sizeHint().height());
            view.show();
            QCoreApplication::processEvents();
            quorlin::test::checkAndSaveShot(shot(view), QStringLiteral("memo-history-after-restore"), scheme);
        }
        model->leave();
    }
}

} // namespace
} // namespace quorlin::ui::detail::test
