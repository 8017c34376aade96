// Draws the promotion sheet (three groups, one memo the routing was unsure of, one memo left
// out) and an open picker with a typed row, in both schemes, for looking at by eye. The
// pictures are written only when QUORLIN_SHOTS_DIR names a folder; the test checks that each
// one was drawn.
#include "sheetfixture.h"
#include "support/screenshots.h"
#include "ui/design/appearance.h"
#include "ui/wiki/promotionmemorow.h"
#include "ui/wiki/promotionsheetdialog.h"
#include "ui/wiki/wikidestinationpicker.h"

#include <QDir>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace quorlin::ui::wiki {
namespace {

using namespace design;

class WikiScreenshotsTest : public test::SheetFixture {
protected:
    static QImage shot(QWidget &widget)
    {
        const int margin = 16;
        QImage picture(widget.size() + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Appearance::palette(Appearance::shared().scheme()).color(QPalette::Window));
        widget.render(&picture, QPoint(margin, margin), QRegion(), QWidget::DrawChildren);
        return picture;
    }
};

TEST_F(WikiScreenshotsTest, SheetAndPickerInBothSchemes)
{
    const storage::Source m1 = memo(QStringLiteral("m1"), QStringLiteral("제주 올레길 7코스 메모"));
    const storage::Source m2 = memo(QStringLiteral("m2"), QStringLiteral("항공권 가격 비교 스크린샷"),
                                    storage::SourceType::screenshot);
    const storage::Source m3 = memo(QStringLiteral("m3"), QStringLiteral("숙소 후기 모음"), storage::SourceType::selectedText);
    const storage::Source m4 = memo(QStringLiteral("m4"), QStringLiteral("읽다 만 책 구절"), storage::SourceType::file);
    const storage::Source m5 = memo(QStringLiteral("m5"), QStringLiteral("장보기 목록"));
    const QList<quorlin::wiki::WikiRoutingSuggestion> routing{
        routed(m1, {{alpha, true}}), routed(m2, {{beta, false}}), routed(m3, {{beta, true}}),
        routed(m4, {}, QStringLiteral("독서")), routed(m5, {{alpha, true}})};

    for (const AppearanceMode mode : {AppearanceMode::light, AppearanceMode::dark}) {
        Appearance::shared().apply(mode);
        const QString scheme = mode == AppearanceMode::light ? QStringLiteral("light") : QStringLiteral("dark");
        SCOPED_TRACE(scheme.toStdString());
        std::vector<std::pair<QString, QImage>> shots;

        PromotionSheetDialog sheet({m1, m2, m3, m4, m5}, services(routing));
        sheet.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.model().isComputing(); }, 20000));
        sheet.model().setMode(quorlin::wiki::PromotionChoices::Mode::split);
        sheet.model().removeMemo(QStringLiteral("m5"), QStringLiteral("wiki:a"));
        // m2 goes where routing was unsure of it: its row carries the badge.
        for (const auto &group : sheet.model().choices().groups()) {
            if (group.title == QStringLiteral("여행"))
                sheet.model().moveMemo(QStringLiteral("m2"), group.key, quorlin::wiki::DestinationChoice::existing(beta));
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        // The pointer over the first row shows its handle, picker and remove button.
        hover(*sheet.findChild<PromotionMemoRow *>(), true);
        shots.emplace_back(QStringLiteral("promotion-sheet"), shot(sheet));
        sheet.model().setMode(quorlin::wiki::PromotionChoices::Mode::single);
        QCoreApplication::processEvents();
        shots.emplace_back(QStringLiteral("promotion-sheet-single"), shot(sheet));
        sheet.hide();

        WikiDestinationPicker picker({{{alpha, beta, longPage}, {{beta, 2}}, QStringLiteral("여행"), std::nullopt},
                                      std::nullopt,
                                      {},
                                      QSize(300, 340)});
        picker.show();
        QTest::keyClicks(picker.searchField(), QStringLiteral("a"));
        QCoreApplication::processEvents();
        shots.emplace_back(QStringLiteral("destination-picker-typed"), shot(picker));

        for (const auto &[name, picture] : shots)
            quorlin::test::checkAndSaveShot(picture, name, scheme);
    }
}

} // namespace
} // namespace quorlin::ui::wiki
