#include "ui/design/containers/quorlinpageheader.h"

#include "controlsfixture.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/controls/quorlinbutton.h"

#include "support/eventpolls.h"
#include "support/layoutcheck.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quorlin::ui::design {
namespace {

class QuorlinPageHeaderTest : public test::ControlsFixture {
protected:
    // A header in a window of the given width, laid out and shown.
    QuorlinPageHeader &make(int windowWidth, int width, const QString &title,
                            const QList<QWidget *> &actions = {}, QWidget *eyebrow = nullptr)
    {
        m_header = std::make_unique<QuorlinPageHeader>(title, QStringLiteral("메모 12개"), width,
                                                       eyebrow, actions);
        m_header->resize(windowWidth, m_header->sizeHint().height());
        m_header->show();
        QCoreApplication::processEvents();
        return *m_header;
    }
    // Where a child of the header sits in the header's coordinates.
    static QRect placed(QuorlinPageHeader &header, QWidget *child)
    {
        return QRect(child->mapTo(&header, QPoint(0, 0)), child->size());
    }

    std::unique_ptr<QuorlinPageHeader> m_header;
};

TEST_F(QuorlinPageHeaderTest, ContentFrameSitsAtTheLeadingEdgeOfACentredColumn)
{
    const struct {
        QRect full;
        int width;
        QRect frame;
    } cases[] = {
        {{0, 0, 1600, 50}, 920, {240, 0, 920, 50}},   // wide window: centred 1120 column
        {{0, 0, 1600, 50}, 2000, {240, 0, 1120, 50}}, // never wider than the column
        {{0, 0, 800, 50}, 920, {0, 0, 800, 50}},      // narrow window: the full width
        {{0, 0, 1000, 50}, 600, {0, 0, 600, 50}},     // a narrower width, still leading
        {{10, 5, 1200, 50}, 920, {50, 5, 920, 50}},   // offset rectangles keep their origin
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.full.width());
        EXPECT_EQ(QuorlinPageHeader::contentFrame(c.full, c.width), c.frame);
    }
}

TEST_F(QuorlinPageHeaderTest, TitleStartsThirtyInsideTheColumnInAWideWindow)
{
    QuorlinPageHeader &header = make(1600, 920, QStringLiteral("위키"));
    EXPECT_EQ(header.row()->geometry(), QRect(240, 0, 920, header.height()));
    const QRect title = placed(header, header.titleLabel());
    EXPECT_EQ(title.left(), 240 + 30);
    EXPECT_EQ(title.top(), 20);
    const QRect subtitle = placed(header, header.subtitleLabel());
    EXPECT_EQ(subtitle.top(), title.bottom() + 1 + 2);
    EXPECT_EQ(header.height(), subtitle.bottom() + 1 + 12);

    QuorlinPageHeader &narrow = make(700, 920, QStringLiteral("위키"));
    EXPECT_EQ(placed(narrow, narrow.titleLabel()).left(), 30);
}

TEST_F(QuorlinPageHeaderTest, TypographyOfTitleAndSubtitle)
{
    QuorlinPageHeader &header = make(900, 920, QStringLiteral("대화"));
    const PaddedLabel::Look &title = header.titleLabel()->look();
    EXPECT_EQ(title.fontSize, 20);
    EXPECT_EQ(title.weight, AppTheme::titleWeight);
    EXPECT_EQ(title.tracking, -0.4);
    EXPECT_TRUE(title.singleLine);
    EXPECT_EQ(title.textColor(), AppTheme::textPrimary.current());
    const PaddedLabel::Look &subtitle = header.subtitleLabel()->look();
    EXPECT_EQ(subtitle.fontSize, 12.5);
    EXPECT_EQ(subtitle.weight, QFont::Normal);
    EXPECT_EQ(subtitle.tracking, 0);
    EXPECT_EQ(subtitle.textColor(), AppTheme::textSecondary.current());
}

TEST_F(QuorlinPageHeaderTest, LongTitleIsElidedWhileActionsKeepTheirSize)
{
    auto *action = new QuorlinButton(QStringLiteral("새 대화"), QuorlinButtonStyle::solid(12.5));
    const QSize natural = action->sizeHint();
    QString title;
    for (int i = 0; i < 30; ++i)
        title += QStringLiteral("아주 긴 제목 ");
    QuorlinPageHeader &header = make(600, 920, title, {action});
    EXPECT_EQ(action->size(), natural);
    EXPECT_EQ(placed(header, action).right(), 600 - 30 - 1);
    const QString shown = header.titleLabel()->shownText();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    // The text column leaves 12 + 12 + 12 before the action.
    EXPECT_LE(placed(header, header.titleLabel()).right() + 1 + 36, placed(header, action).left());
}

TEST_F(QuorlinPageHeaderTest, WithoutActionsTheTextStillKeepsTrailingRoom)
{
    QString title;
    for (int i = 0; i < 30; ++i)
        title += QStringLiteral("긴 제목 ");
    QuorlinPageHeader &header = make(500, 920, title);
    EXPECT_LE(placed(header, header.titleLabel()).right() + 1, 500 - 30 - 12);
}

TEST_F(QuorlinPageHeaderTest, EyebrowSitsAboveTheTitle)
{
    auto *eyebrow = new QWidget;
    eyebrow->setFixedSize(40, 10);
    QuorlinPageHeader &header = make(900, 920, QStringLiteral("위키"), {}, eyebrow);
    EXPECT_EQ(placed(header, eyebrow).topLeft(), QPoint(30, 20));
    EXPECT_EQ(placed(header, header.titleLabel()).top(), 20 + 10 + 2);
}

// What the header holds may grow after its screen is shown (the library sets its count once it
// is read, in a font whose Korean line is taller than an empty one): the header grows with it in
// its screen's layout. It used to keep its first height, and drew its title cut.
TEST_F(QuorlinPageHeaderTest, ContentThatGrowsAfterShowingGrowsTheHeaderInItsLayout)
{
    QWidget screen;
    auto *column = new QVBoxLayout(&screen);
    column->setContentsMargins(0, 0, 0, 0);
    auto *eyebrow = new QWidget;
    eyebrow->setFixedSize(40, 10);
    auto *header = new QuorlinPageHeader(QStringLiteral("전체 메모"), QString(), 920, eyebrow);
    column->addWidget(header);
    column->addStretch();
    screen.resize(1100, 600);
    screen.show();
    QCoreApplication::processEvents();
    const int before = header->height();
    ASSERT_EQ(before, header->sizeHint().height());

    eyebrow->setFixedHeight(40);
    header->subtitleLabel()->setText(QStringLiteral("6개 · 오늘 2개 추가됨"));
    ASSERT_TRUE(quorlin::test::drainPostedEvents());
    EXPECT_EQ(header->height(), header->sizeHint().height());
    EXPECT_GE(header->height(), before + 30);
    EXPECT_TRUE(quorlin::test::isLaidOutCleanly(screen));
}

} // namespace
} // namespace quorlin::ui::design
