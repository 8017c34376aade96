/*
 * Checks the settings section, its rows and the toggle by comparing laid-out geometry, style
 * values and drawn pixels. The layout tests pass their rows to makeSection(), which puts one
 * section in a shown page 420 wide with no margins, so positions can be stated as exact sums of
 * padding and gaps. placed() converts a nested child's position into the card's coordinates for
 * these sums. The toggle tests need no section: they put a toggle straight into a plain host
 * widget and drive it by clicks or by setChecked().
 */
#include "ui/design/containers/quorlinsettings.h"

#include "controlsfixture.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/labels/spacedtext.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quorlin::ui::design {
namespace {

class QuorlinSettingsTest : public test::ControlsFixture {
protected:
    // A page 420 wide holding one section.
    QuorlinSettingsSection &makeSection(const QList<QWidget *> &rows, bool hideLabels = false)
    {
        // A second call deletes the page of the first one with its section and rows, so checks on
        // an earlier section have to be finished before it.
        m_page = std::make_unique<QWidget>();
        // The property goes on the page and not on the section, so the section has to find it on
        // an ancestor.
        if (hideLabels)
            m_page->setProperty(QuorlinSettingsSection::hidesLabelProperty, true);
        auto *column = new QVBoxLayout(m_page.get());
        column->setContentsMargins(0, 0, 0, 0);
        auto *section = new QuorlinSettingsSection(QStringLiteral("화면"), rows);
        column->addWidget(section);
        column->addStretch();
        m_page->resize(420, 600);
        m_page->show();
        QCoreApplication::processEvents();
        return *section;
    }
    static QRect placed(QWidget *in, QWidget *child)
    {
        return QRect(child->mapTo(in, QPoint(0, 0)), child->size());
    }

    std::unique_ptr<QWidget> m_page;
};

TEST_F(QuorlinSettingsTest, LabelSitsNineAboveTheCardUnlessAnAncestorHidesIt)
{
    QuorlinSettingsSection &shown = makeSection(
        {new QuorlinSettingsRow(QStringLiteral("다크 모드"), {}, true, new QuorlinToggle)});
    EXPECT_FALSE(shown.hidesLabel());
    EXPECT_TRUE(shown.label()->isVisible());
    EXPECT_EQ(shown.label()->look().fontSize, 11.5);
    EXPECT_EQ(shown.label()->look().tracking, 0.345);
    EXPECT_EQ(shown.label()->look().weight, AppTheme::titleWeight);
    EXPECT_EQ(shown.label()->look().textColor(), AppTheme::textTertiary.current());
    // QRect::bottom() is the last row of pixels inside, so + 1 gives the first one below. A label
    // at 0 with height 14 has bottom 13, and the card starts at 13 + 1 + 9 = 23.
    EXPECT_EQ(shown.card()->geometry().top(), shown.label()->geometry().bottom() + 1 + 9);

    QuorlinSettingsSection &hidden = makeSection(
        {new QuorlinSettingsRow(QStringLiteral("다크 모드"), {}, true, new QuorlinToggle)}, true);
    EXPECT_TRUE(hidden.hidesLabel());
    EXPECT_FALSE(hidden.label()->isVisible());
    // Hiding the label must also remove the gap of 9, otherwise the card would start lower than
    // the top.
    EXPECT_EQ(hidden.card()->geometry().top(), 0);
}

TEST_F(QuorlinSettingsTest, RowsAreSeparatedByFullWidthHairlinesAndPadded)
{
    auto *first = new QuorlinSettingsRow(
        QStringLiteral("다크 모드"), QStringLiteral("화면을 어둡게 해요"), true, new QuorlinToggle);
    // Passing false marks a row that is not the first, which gives it a hairline. That line takes
    // the row's top pixel, so its content starts 1 + 13 = 14 below the row's top.
    auto *second = new QuorlinSettingsRow(QStringLiteral("강조 색"), {}, false, new QuorlinToggle);
    QuorlinSettingsSection &section = makeSection({first, second});
    QWidget *card = section.card();

    EXPECT_EQ(first->hairline(), nullptr);
    ASSERT_NE(second->hairline(), nullptr);
    // The hairline starts at 0 and spans the card's width, ignoring the side padding of 16 that
    // the text and the control keep.
    EXPECT_EQ(placed(card, second->hairline()),
              QRect(0, first->geometry().bottom() + 1, card->width(), 1));

    const QRect title = placed(card, first->titleLabel());
    EXPECT_EQ(title.topLeft(), QPoint(16, 13));
    EXPECT_EQ(first->titleLabel()->look().fontSize, 13.5);
    EXPECT_EQ(first->titleLabel()->look().weight, AppTheme::rowTitleWeight);
    EXPECT_EQ(placed(card, first->captionText()).top(), title.bottom() + 1 + 3);
    // QRect::right() is inclusive as well: in a card 420 wide the control's last column is 420 -
    // 16 - 1 = 403.
    EXPECT_EQ(placed(card, first->trailing()).right(), card->width() - 16 - 1);
    EXPECT_EQ(first->height(), placed(card, first->captionText()).bottom() + 1 + 13);
    // The taller of title and control sets the line; the other is centred on it.
    EXPECT_EQ(
        std::min(placed(card, second->titleLabel()).top(), placed(card, second->trailing()).top()),
        second->geometry().top() + 1 + 13);
}

TEST_F(QuorlinSettingsTest, RowShapesWithAndWithoutText)
{
    auto *captionOnly =
        new QuorlinSettingsRow({}, QStringLiteral("설명만 있는 줄"), true, new QuorlinToggle);
    auto *bare = new QuorlinSettingsRow({}, {}, false, new QuorlinToggle);
    QuorlinSettingsSection &section = makeSection({captionOnly, bare});
    QWidget *card = section.card();
    EXPECT_EQ(captionOnly->titleLabel(), nullptr);
    EXPECT_EQ(placed(card, captionOnly->captionText()).topLeft().x(), 16);
    EXPECT_EQ(placed(card, captionOnly->trailing()).right(), card->width() - 16 - 1);
    // The control alone is centred in the row.
    const QRect control = placed(card, bare->trailing());
    // The tolerance covers integer rounding. A control 38 wide in a card 420 wide spans 191 to
    // 228, whose centre rounds down to 209, while half the width is 210.
    EXPECT_NEAR(control.center().x(), card->width() / 2, 1);
}

TEST_F(QuorlinSettingsTest, LongCaptionWrapsOnEighteenPointLines)
{
    QString caption;
    for (int i = 0; i < 12; ++i)
        caption += QStringLiteral("설명이 길어지면 여러 줄로 ");
    auto *row = new QuorlinSettingsRow(QStringLiteral("제목"), caption, true, new QuorlinToggle);
    auto *shortRow = new QuorlinSettingsRow(QStringLiteral("제목"), QStringLiteral("짧음"), false,
                                            new QuorlinToggle);
    makeSection({row, shortRow});
    SpacedText *text = row->captionText();
    // The line count depends on the width the text was given, so it is read only after
    // makeSection() has laid the page out.
    const int lines = text->lineCount();
    EXPECT_GE(lines, 3);
    EXPECT_GE(text->height(), lines * 18);
    // The height may exceed the lines by less than one more line: three lines allow 54 to 71.
    EXPECT_LT(text->height(), lines * 18 + 18);
    // The short caption takes one line, so the row should be taller by about lines - 1 lines.
    // Asking for more than lines - 2 leaves slack for the hairline: with three lines the growth is
    // near 36 and must exceed 18.
    EXPECT_GT(row->height(), shortRow->height() + (lines - 2) * 18);
}

TEST_F(QuorlinSettingsTest, ToggleFlipsOnAClickAnywhereOnItsTrack)
{
    QWidget host;
    auto *toggle = new QuorlinToggle(false, &host);
    host.resize(100, 100);
    host.show();
    EXPECT_EQ(toggle->size(), QSize(38, 22));
    QSignalSpy toggled(toggle, &QAbstractButton::toggled);
    const struct {
        QPoint at;
        bool expected;
    } clicks[] = {
        {QPoint(19, 11), true},
        {QPoint(0, 0), false}, // the corner outside the painted capsule still counts
        {QPoint(37, 21), true},
        {QPoint(5, 11), false}, // two quick clicks end where they began
    };
    // The clicks act on one toggle in order and each flips the state left by the one before, so
    // the rows cannot be rearranged freely.
    for (const auto &c : clicks) {
        QTest::mouseClick(toggle, Qt::LeftButton, {}, c.at);
        EXPECT_EQ(toggle->isChecked(), c.expected);
    }
    EXPECT_EQ(toggled.count(), 4);
}

TEST_F(QuorlinSettingsTest, KnobAndTrackFollowTheValueFromOutside)
{
    QWidget host;
    auto *toggle = new QuorlinToggle(false, &host);
    host.resize(100, 100);
    host.show();
    QImage drawn = image(*toggle);
    EXPECT_EQ(toggle->knobPosition(), 0);
    EXPECT_EQ(drawn.pixelColor(11, 11), QColor(Qt::white)); // knob at the leading end
    // The track is sampled at the end away from the knob: column 32 while off, column 5 while on.
    // The knob's own sample moves from 11 to its mirror, 38 - 11 = 27.
    EXPECT_TRUE(near(drawn.pixelColor(32, 11), AppTheme::toggleTrack.current()));

    toggle->setChecked(true); // no click
    // The image is a snapshot, so it has to be drawn again after the change.
    drawn = image(*toggle);
    EXPECT_EQ(toggle->knobPosition(), 1);
    EXPECT_EQ(drawn.pixelColor(27, 11), QColor(Qt::white));
    EXPECT_TRUE(near(drawn.pixelColor(5, 11), AppTheme::accent().toColor()));

    // With animations on, an outside change starts a slide rather than jumping.
    AppTheme::setInstantAnimations(false);
    toggle->setChecked(false);
    // Nothing has run the event loop since the change, so the knob is still at its old end. The
    // wait below lets the animation run and requires it to finish at exactly 0.
    EXPECT_EQ(toggle->knobPosition(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return toggle->knobPosition() == 0; }));
}

TEST_F(QuorlinSettingsTest, AccessibilityReportsTheCheckedState)
{
    QWidget host;
    auto *toggle = new QuorlinToggle(true, &host);
    host.show();
    // Qt's accessibility cache owns the interface, so the test does not delete it.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(toggle);
    ASSERT_NE(accessible, nullptr);
    EXPECT_TRUE(accessible->state().checkable);
    EXPECT_TRUE(accessible->state().checked);
    toggle->setChecked(false);
    // The same interface is asked again, so the state must be read from the toggle at the time of
    // the call and not stored when the interface was made.
    EXPECT_FALSE(accessible->state().checked);
}

} // namespace
} // namespace quorlin::ui::design
