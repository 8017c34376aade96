// Draws the question box in both schemes, for looking at by eye: empty with its hint, with two
// chips and three lines, and while an answer is generated. The pictures are written only when
// QUORLIN_SHOTS_DIR names a folder; the test checks that the parts fit inside the box.
#include "chatfixture.h"
#include "support/screenshots.h"
#include "ui/chat/chatinputview.h"
#include "ui/chat/chattexteditor.h"
#include "ui/design/appearance.h"
#include "ui/design/apptheme.h"

#include <gtest/gtest.h>

#include <functional>

namespace quorlin::ui::chat {
namespace {

using namespace design;

class ChatScreenshotsTest : public test::ChatFixture {};

TEST_F(ChatScreenshotsTest, QuestionBox)
{
    const struct {
        const char *name;
        std::function<void(ChatInputView &)> fill;
    } states[] = {
        {"chat-input-empty", [](ChatInputView &) {}},
        {"chat-input-chips-lines",
         [](ChatInputView &view) {
             view.setAttachments({QUrl::fromLocalFile(QStringLiteral("/tmp/2분기 회의록.pdf")),
                                  QUrl::fromLocalFile(QStringLiteral("/tmp/화이트보드.png"))});
             view.setText(QStringLiteral("두 파일을 비교해서\n달라진 점을 정리해 줘.\n표로 보여 주면 좋겠어."));
         }},
        {"chat-input-loading",
         [](ChatInputView &view) {
             view.setText(QStringLiteral("다음 질문"));
             view.setLoading(true);
         }},
    };
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        Appearance::shared().apply(scheme == ColorScheme::light ? AppearanceMode::light
                                                                : AppearanceMode::dark);
        const QString schemeName = scheme == ColorScheme::light ? QStringLiteral("light")
                                                                : QStringLiteral("dark");
        for (const auto &state : states) {
            SCOPED_TRACE(state.name);
            QWidget page;
            page.setPalette(Appearance::palette(scheme));
            page.setAutoFillBackground(true);
            auto *view = new ChatInputView(&page);
            state.fill(*view);
            const int width = 680;
            view->resize(width, heightAt(*view, width));
            page.resize(view->size());
            page.show();
            QCoreApplication::processEvents();
            view->resize(width, heightAt(*view, width));
            page.resize(view->size());
            QCoreApplication::processEvents();
            ASSERT_EQ(view->height(), heightAt(*view, width));

            // Every part lies inside the box; the editor shows its lines without scrolling.
            const QRect box = view->box()->rect();
            for (QWidget *child : view->box()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                if (child->isVisible()) {
                    EXPECT_TRUE(box.contains(child->geometry())) << child->metaObject()->className();
                }
            }
            EXPECT_GE(view->editor()->height(), int(view->editor()->document()->size().height()));

            QImage picture(page.size(), QImage::Format_ARGB32_Premultiplied);
            picture.fill(AppTheme::surface.current());
            page.render(&picture);
            quorlin::test::checkAndSaveShot(picture, QString::fromLatin1(state.name), schemeName);
        }
    }
}

} // namespace
} // namespace quorlin::ui::chat
