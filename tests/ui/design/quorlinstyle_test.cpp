// The program's style on real scroll areas and on Qt's own dialogs: the design's scroll bar (a
// handle laid over the content's edge, no arrow buttons, no track) and the alerts' width.
#include "ui/design/theme/quorlinstyle.h"

#include "controlsfixture.h"
#include "support/screenshots.h"
#include "ui/design/containers/destructivequestion.h"

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QScrollBar>
#include <QStyleOptionSlider>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace quorlin::ui::design {
namespace {

class QuorlinStyleTest : public test::ControlsFixture {};

QString schemeName(AppearanceMode mode)
{
    return mode == AppearanceMode::light ? QStringLiteral("light") : QStringLiteral("dark");
}

TEST_F(QuorlinStyleTest, AppliedOnceOverThePlatformsStyle)
{
    QStyle *style = QApplication::style();
    ASSERT_TRUE(qobject_cast<QuorlinStyle *>(style));
    // Switching the scheme keeps the one style; it does not stack another over it.
    Appearance::shared().apply(AppearanceMode::dark);
    Appearance::shared().apply(AppearanceMode::light);
    EXPECT_EQ(QApplication::style(), style);
}

// Where the handle lies on a bar 200 long: the visible share of the content, no shorter than
// the least handle, placed by the value (from the far end on an upside-down bar); the page areas
// before and after it take the rest, and there are no arrow buttons.
TEST_F(QuorlinStyleTest, TheHandleShowsTheVisibleShareAtTheValueAndTheBarHasNoArrows)
{
    struct Case {
        const char *name;
        Qt::Orientation orientation;
        int maximum;
        int pageStep;
        int value;
        bool upsideDown;
        int start;
        int length;
    };
    const Case cases[] = {
        {"top", Qt::Vertical, 300, 100, 0, false, 0, 50},
        {"middle", Qt::Vertical, 300, 100, 150, false, 75, 50},
        {"bottom", Qt::Vertical, 300, 100, 300, false, 150, 50},
        {"long content keeps the least handle", Qt::Vertical, 10000, 10, 10000, false, 172, 28},
        {"nothing to scroll", Qt::Vertical, 0, 100, 0, false, 0, 200},
        {"sideways", Qt::Horizontal, 300, 100, 150, false, 75, 50},
        {"upside down starts at the far end", Qt::Horizontal, 300, 100, 0, true, 150, 50},
    };
    const QuorlinStyle style;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const bool across = c.orientation == Qt::Horizontal;
        QStyleOptionSlider bar;
        bar.orientation = c.orientation;
        bar.rect = across ? QRect(0, 0, 200, QuorlinStyle::scrollBarExtent)
                          : QRect(0, 0, QuorlinStyle::scrollBarExtent, 200);
        bar.minimum = 0;
        bar.maximum = c.maximum;
        bar.pageStep = c.pageStep;
        bar.sliderPosition = bar.sliderValue = c.value;
        bar.upsideDown = c.upsideDown;
        const auto part = [&](QStyle::SubControl sub) {
            return style.subControlRect(QStyle::CC_ScrollBar, &bar, sub);
        };
        const auto from = [across](const QRect &r) { return across ? r.left() : r.top(); };
        const auto along = [across](const QRect &r) { return across ? r.width() : r.height(); };
        const QRect handle = part(QStyle::SC_ScrollBarSlider);
        EXPECT_EQ(from(handle), c.start);
        EXPECT_EQ(along(handle), c.length);
        EXPECT_EQ(across ? handle.height() : handle.width(), QuorlinStyle::scrollBarExtent);
        EXPECT_TRUE(part(QStyle::SC_ScrollBarAddLine).isEmpty());
        EXPECT_TRUE(part(QStyle::SC_ScrollBarSubLine).isEmpty());
        // The pages towards the minimum and the maximum and the handle make up the whole bar.
        const QRect towardsMinimum = part(QStyle::SC_ScrollBarSubPage);
        const QRect towardsMaximum = part(QStyle::SC_ScrollBarAddPage);
        EXPECT_EQ(along(towardsMinimum) + along(towardsMaximum) + c.length, 200);
        const QRect first = c.upsideDown ? towardsMaximum : towardsMinimum;
        if (!first.isEmpty()) {
            EXPECT_EQ(from(first), 0);
        }
        // The bar's very end is page area or handle, never an arrow button.
        const QPoint end = across ? QPoint(199, 5) : QPoint(5, 199);
        const QStyle::SubControl hit = style.hitTestComplexControl(QStyle::CC_ScrollBar, &bar, end);
        EXPECT_TRUE(hit == QStyle::SC_ScrollBarAddPage || hit == QStyle::SC_ScrollBarSubPage
                    || hit == QStyle::SC_ScrollBarSlider)
            << hit;
    }
}

// A scrolling list in both schemes: the bar lies over the list's trailing edge, as thin as the
// design's, and draws only its handle over the rows' background.
TEST_F(QuorlinStyleTest, AScrollingListInBothSchemes)
{
    for (const AppearanceMode mode : {AppearanceMode::light, AppearanceMode::dark}) {
        Appearance::shared().apply(mode);
        SCOPED_TRACE(schemeName(mode).toStdString());
        QListWidget list;
        list.setFrameShape(QFrame::NoFrame);
        for (int i = 1; i <= 40; ++i)
            list.addItem(QStringLiteral("메모 %1").arg(i));
        list.resize(240, 200);
        list.show();
        QCoreApplication::processEvents();
        QScrollBar *bar = list.verticalScrollBar();
        ASSERT_TRUE(bar->isVisible());
        bar->setValue(bar->maximum() / 2);
        QCoreApplication::processEvents();

        // Over the content: the viewport keeps the whole width and the bar covers its edge.
        EXPECT_EQ(list.viewport()->width(), list.width());
        const QRect barRect(bar->mapTo(&list, QPoint(0, 0)), bar->size());
        EXPECT_EQ(barRect.width(), QuorlinStyle::scrollBarExtent);
        EXPECT_EQ(barRect.right(), list.width() - 1);

        const QImage picture = list.grab().toImage();
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = Qt::Vertical;
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.pageStep = bar->pageStep();
        option.sliderPosition = bar->sliderPosition();
        const QRect handle = bar->style()
                                 ->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar)
                                 .translated(barRect.topLeft());
        ASSERT_GT(handle.top(), 10);
        // The list's own background beside the bar, left of it on the same row.
        const QColor background = picture.pixelColor(barRect.left() - 4, 4);
        // Above the handle the bar draws nothing; on the handle's middle, the handle.
        EXPECT_EQ(picture.pixelColor(barRect.center().x(), 4), background);
        EXPECT_NE(picture.pixelColor(handle.center()), background);
        EXPECT_EQ(picture.pixelColor(barRect.left(), handle.center().y()), background);
        quorlin::test::checkAndSaveShot(list, picture, QStringLiteral("scroll-bar"), schemeName(mode));
    }
}

// Qt's message boxes and input dialogs as the program builds them: as wide as the design's
// alerts, so a short title leaves a typical message on one line instead of a narrow column.
TEST_F(QuorlinStyleTest, AlertsTakeTheDesignsWidthInBothSchemes)
{
    struct Alert {
        const char *name;
        std::function<QDialog *(QWidget *host)> make;
    };
    const auto titled = [](const QString &title, const QString &message) {
        return [title, message](QWidget *host) -> QDialog * {
            auto *box = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::NoButton, host);
            box->setInformativeText(message);
            box->addButton(QStringLiteral("지우기"), QMessageBox::DestructiveRole);
            box->addButton(QStringLiteral("취소"), QMessageBox::RejectRole);
            return box;
        };
    };
    const Alert alerts[] = {
        {"alert-discard", titled(QStringLiteral("작성 중인 메모를 버릴까요?"),
                                 QStringLiteral("저장하지 않고 닫으면 되돌릴 수 없어요."))},
        {"alert-folder-delete", titled(QStringLiteral("‘회의록’ 폴더를 지울까요?"),
                                       QStringLiteral("안의 메모는 지우지 않고 한 칸 위 폴더로 꺼내요."))},
        {"alert-revision-delete",
         [](QWidget *host) -> QDialog * {
             return destructiveQuestion(host, revisionDeleteTitle, revisionDeleteMessage(3),
                                        QStringLiteral("삭제"));
         }},
        {"alert-folder-name",
         [](QWidget *host) -> QDialog * {
             auto *prompt = new QInputDialog(host);
             prompt->setWindowTitle(QStringLiteral("새 폴더"));
             prompt->setLabelText(QStringLiteral("‘회의록’ 안에 새 폴더"));
             prompt->setOkButtonText(QStringLiteral("만들기"));
             prompt->setCancelButtonText(QStringLiteral("취소"));
             return prompt;
         }},
    };
    for (const AppearanceMode mode : {AppearanceMode::light, AppearanceMode::dark}) {
        Appearance::shared().apply(mode);
        for (const Alert &alert : alerts) {
            SCOPED_TRACE(alert.name);
            QWidget host;
            host.resize(900, 600);
            host.show();
            std::unique_ptr<QDialog> dialog(alert.make(&host));
            dialog->setAttribute(Qt::WA_DeleteOnClose, false);
            dialog->open();
            QCoreApplication::processEvents();
            EXPECT_GE(dialog->width(), QuorlinStyle::alertWidth);
            int labels = 0;
            for (const QLabel *label : dialog->findChildren<QLabel *>()) {
                if (!label->isVisible() || label->text().isEmpty())
                    continue;
                ++labels;
                const QMargins margins = label->contentsMargins();
                const int textHeight = label->height() - margins.top() - margins.bottom();
                EXPECT_LT(textHeight, 2 * label->fontMetrics().lineSpacing())
                    << label->text().toStdString() << " wraps at " << label->width();
            }
            EXPECT_GT(labels, 0);
            quorlin::test::checkAndSaveShot(*dialog, QString::fromLatin1(alert.name), schemeName(mode));
            dialog->reject();
        }
    }
}

} // namespace
} // namespace quorlin::ui::design
