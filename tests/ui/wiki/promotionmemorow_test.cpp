/*
 * Checks one memo row of the promotion sheet: its hover controls, its badge for uncertain guesses
 * and the drag it starts. The rows are built directly from a suggestion, a flag for uncertainty, a
 * drag text and an optional picker widget. Most checks compare geometry, so each layout test sizes
 * and shows its row first.
 */
#include "ui/wiki/promotionmemorow.h"

#include "ui/design/controlsfixture.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/painted/symbolview.h"
#include "wiki/promotionchoices.h"

#include <QDrag>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace quorlin::ui::wiki {
namespace {

class PromotionMemoRowTest : public design::test::ControlsFixture {
protected:
    static quorlin::wiki::WikiRoutingSuggestion suggestion(const QString &title)
    {
        storage::Source source;
        source.id = QStringLiteral("m1");
        source.title = title;
        return {source, {}, QStringLiteral("주제")};
    }
};

TEST_F(PromotionMemoRowTest, HoverShowsTheControlsWithoutMovingTheTitle)
{
    // The picker has no parent and is not deleted here; its lifetime is left to the row that
    // receives it.
    auto *picker = new QWidget;
    picker->setFixedSize(40, 20);
    PromotionMemoRow row(suggestion(QStringLiteral("회의 메모")), false,
                         quorlin::wiki::PromotionChoices::promotionDragText(QStringLiteral("m1"), QStringLiteral("wiki:a")),
                         picker);
    row.resize(520, row.sizeHint().height());
    row.show();
    EXPECT_EQ(row.titleLabel()->text(), QStringLiteral("회의 메모"));
    EXPECT_FALSE(row.badge());
    EXPECT_FALSE(row.handle()->isVisible());
    EXPECT_FALSE(row.trailing()->isVisible());
    // Taken before hovering, so that any shift of the title when the controls appear or vanish
    // shows up as a difference.
    const QRect titleBefore = row.titleLabel()->geometry();

    hover(row, true);
    // Lets pending layout work run before the positions are read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(row.isHovering());
    EXPECT_TRUE(row.handle()->isVisible());
    EXPECT_TRUE(picker->isVisible());
    EXPECT_EQ(row.titleLabel()->geometry(), titleBefore);
    EXPECT_FALSE(row.trailing()->geometry().intersects(row.titleLabel()->geometry()));
    EXPECT_LE(row.trailing()->geometry().right(), row.width());
    EXPECT_EQ(row.removeButton()->accessibleName(), QStringLiteral("빼기"));
    EXPECT_EQ(row.removeButton()->toolTip(), QStringLiteral("이 위키에서 빼요"));

    // The click comes while the row is hovered, because the remove button is hidden again once
    // hovering ends.
    QSignalSpy removed(&row, &PromotionMemoRow::removeRequested);
    QTest::mouseClick(row.removeButton(), Qt::LeftButton);
    EXPECT_EQ(removed.size(), 1);

    hover(row, false);
    EXPECT_FALSE(row.trailing()->isVisible());
    EXPECT_EQ(row.titleLabel()->geometry(), titleBefore);
}

TEST_F(PromotionMemoRowTest, UncertainBadgeFollowsTheTitleAndLongTitlesStayOnOneLine)
{
    // Twelve repeats of 11 characters give 132, far too many for a row 420 pixels wide.
    const QString longTitle = QString(QStringLiteral("아주 긴 메모 제목 ")).repeated(12);
    PromotionMemoRow row(suggestion(longTitle), true, QStringLiteral("quorlin-promo:m1|wiki:a"), nullptr);
    row.resize(420, row.sizeHint().height());
    row.show();
    QCoreApplication::processEvents();
    // badge() is null for a memo routing was sure of, so it must be checked before the lines below
    // use it.
    ASSERT_TRUE(row.badge());
    EXPECT_EQ(row.badge()->text(), QStringLiteral("확실하지 않음"));
    EXPECT_EQ(row.badge()->toolTip(), QStringLiteral("추천이 이 위키를 자신 있게 고르진 않았어요. 맞는지 봐 주세요."));
    // QRect::right() is the last pixel inside, hence the 1; the 8 is the gap. A title from 30 with
    // width 200 ends at 229, and the badge starts at 238.
    EXPECT_EQ(row.badge()->geometry().left(), row.titleLabel()->geometry().right() + 1 + 8);
    EXPECT_LE(row.badge()->geometry().right(), row.trailing()->geometry().left());
    // U+2026 is the ellipsis. shownText() is the shortened text, while text() keeps the whole
    // title.
    EXPECT_TRUE(row.titleLabel()->shownText().endsWith(QChar(0x2026)));
    EXPECT_EQ(row.titleLabel()->height(), row.titleLabel()->sizeHint().height());
}

TEST_F(PromotionMemoRowTest, DragCarriesTheDragTextAndAPreview)
{
    const QString payload =
        quorlin::wiki::PromotionChoices::promotionDragText(QStringLiteral("m1"), QStringLiteral("new:여행"));
    PromotionMemoRow row(suggestion(QStringLiteral("회의 메모")), false, payload, nullptr);
    row.show();
    // The drag is inspected but not started, since exec() would wait for a real pointer. Nothing
    // else disposes of it then, so the test holds it; being declared after the row, it is
    // destroyed before it.
    std::unique_ptr<QDrag> drag(row.createDrag());
    // Written out in full to pin the format: prefix, memo id, a bar, then the key of the group the
    // memo comes from.
    EXPECT_EQ(drag->mimeData()->text(), QStringLiteral("quorlin-promo:m1|new:여행"));
    EXPECT_FALSE(drag->pixmap().isNull());
    EXPECT_GT(drag->pixmap().width(), drag->pixmap().height());
}

} // namespace
} // namespace quorlin::ui::wiki
