// Draws every control in both schemes into one picture per scheme, for looking at by eye. The
// pictures are written only when QUORLIN_GALLERY_DIR names a folder; the test itself checks that
// the gallery lays out cleanly: no overlaps, nothing outside its parent, no cut text.
#include "controlsfixture.h"
#include "support/layoutcheck.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/containers/quorlinemptystate.h"
#include "ui/design/controls/quorliniconbutton.h"
#include "ui/design/painted/quorlinlabels.h"
#include "ui/design/controls/quorlinsearchfield.h"
#include "ui/design/controls/quorlinsegmentedcontrol.h"
#include "ui/design/containers/quorlintoast.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quorlin::ui::design {
namespace {

// buildGallery is a member so that it can call the fixture's protected hover().
class GalleryTest : public test::ControlsFixture {
protected:
    static std::unique_ptr<QWidget> buildGallery();
};

// The caller owns the page, and the page owns the rest. Controls are created without a parent and
// get one when their row's layout joins the column. Nested layouts are not widgets, so the
// controls in those rows become direct children of the page, which the overlap check in the test
// counts on.
std::unique_ptr<QWidget> GalleryTest::buildGallery()
{
    auto page = std::make_unique<QWidget>();
    // The page fills itself with its palette's window colour, and the test sets that palette for
    // each scheme after building.
    page->setAutoFillBackground(true);
    auto *column = new QVBoxLayout(page.get());
    column->setSpacing(14);

    // Buttons: one row per style, showing normal, hovered, pressed and disabled.
    const QuorlinButtonStyle styles[] = {
        QuorlinButtonStyle::solid(12.5), QuorlinButtonStyle::outline(12.5),
        QuorlinButtonStyle::danger(12.5), QuorlinButtonStyle::text(12.5, AppTheme::textPrimary)};
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    for (int row = 0; row < 4; ++row)
        for (int state = 0; state < 4; ++state) {
            auto *button = new QuorlinButton(QStringLiteral("저장하기"), styles[row]);
            // hover() only sends the event to this one button, so several controls can look
            // hovered at once wherever the real pointer is.
            if (state == 1)
                hover(*button, true);
            // Holds the pressed look without going through a click.
            if (state == 2)
                button->setDown(true);
            if (state == 3)
                button->setEnabled(false);
            // Aligned left, a button keeps its own width instead of stretching to its grid column.
            grid->addWidget(button, row, state, Qt::AlignLeft);
        }
    column->addLayout(grid);

    auto *segments = new QuorlinSegmentedControl;
    segments->setSegments({{0, QStringLiteral("메모")}, {1, QStringLiteral("위키")},
                           {2, QStringLiteral("대화")}});
    // Selects by the id given above, here the middle segment, so the picture has unselected
    // segments on both sides.
    segments->setSelection(1);
    auto *search = new QuorlinSearchField(QStringLiteral("메모 검색"), 220);
    search->setText(QStringLiteral("독서 노트"));
    auto *inputs = new QHBoxLayout;
    inputs->addWidget(segments);
    inputs->addWidget(search);
    column->addLayout(inputs);

    auto *toasts = new QHBoxLayout;
    toasts->addWidget(new QuorlinToast(QStringLiteral("복사했습니다"), true,
                                       QuorlinToast::Kind::success));
    toasts->addWidget(new QuorlinToast(QStringLiteral("가져오기에 실패했습니다"), true,
                                       QuorlinToast::Kind::failure));
    // The stretch takes the spare width, so the toasts are not pulled apart across the row.
    toasts->addStretch();
    column->addLayout(toasts);

    auto *icons = new QHBoxLayout;
    auto *hovered = new QuorlinIconButton(QStringLiteral("plus"), QStringLiteral("새 탭"),
                                          IconButtonSize::regular);
    hover(*hovered, true);
    icons->addWidget(hovered);
    icons->addWidget(new QuorlinIconButton(QStringLiteral("chevron.left"), QStringLiteral("뒤로"),
                                           IconButtonSize::regular));
    icons->addWidget(new QuorlinIconButton(QStringLiteral("magnifyingglass"),
                                           QStringLiteral("찾기"), IconButtonSize::small,
                                           IconButtonTint::accent));
    icons->addWidget(new QuorlinIconButton(QStringLiteral("sidebar.left"),
                                           QStringLiteral("사이드바"), IconButtonSize::small,
                                           IconButtonTint::secondary, true));
    icons->addWidget(new QuorlinIconMenuLabel(QStringLiteral("ellipsis"), IconButtonSize::regular,
                                              IconButtonTint::secondary, false));
    icons->addSpacing(12);
    // Both entries of each colour are the same, so the badge looks alike in the light and the dark
    // picture.
    const AdaptiveColor white{{0xFFFFFF, 1}, {0xFFFFFF, 1}};
    const AdaptiveColor green{{0x2FB350, 1}, {0x2FB350, 1}};
    icons->addWidget(new QuorlinBadge(QStringLiteral("NEW"), white, green, 10));
    icons->addWidget(new QuorlinTagChip(QStringLiteral("독서"), 11));
    icons->addWidget(new QuorlinKeycap(QStringLiteral("Ctrl+K")));
    for (const storage::SourceType type :
         {storage::SourceType::selectedText, storage::SourceType::screenshot,
          storage::SourceType::note, storage::SourceType::voice, storage::SourceType::file})
        icons->addWidget(new QuorlinSourceIcon(type, 28));
    icons->addStretch();
    column->addLayout(icons);

    // The button is handed to the empty state below instead of being added to a row of its own.
    auto *actions = new QuorlinButton(QStringLiteral("메모 만들기"),
                                      QuorlinButtonStyle::solid(12.5));
    auto *empty = new QuorlinEmptyState(
        QStringLiteral("note.text"), QStringLiteral("메모가 없습니다"),
        QStringLiteral("텍스트를 선택해 단축키를 누르거나 파일을 끌어다 놓으면 여기에 메모가 "
                       "쌓입니다."),
        actions);
    empty->setMinimumHeight(330);
    column->addWidget(empty);
    // A fixed page size keeps the layout the same from run to run and gives the wrapping text a
    // definite width.
    page->resize(640, 640);
    return page;
}

TEST_F(GalleryTest, EveryControlInBothSchemes)
{
    // An unset variable gives an empty string, and the test then checks the layout without writing
    // a picture.
    const QString folder = qEnvironmentVariable("QUORLIN_GALLERY_DIR");
    for (const AppearanceMode mode : {AppearanceMode::light, AppearanceMode::dark}) {
        SCOPED_TRACE(int(mode));
        // The scheme is applied before the page is built, so controls that read colours when made
        // get the right ones. The dark scheme left at the end does not reach the next test,
        // because DesignFixture::SetUp applies light again.
        Appearance::shared().apply(mode);
        std::unique_ptr<QWidget> page = buildGallery();
        page->setPalette(Appearance::palette(Appearance::shared().scheme()));
        page->show();
        // Lets the pending show and layout events run; before that the children's geometry may not
        // be final.
        QCoreApplication::processEvents();
        // Sibling controls in one row never overlap.
        const QList<QWidget *> children = page->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        for (QWidget *a : children) {
            for (QWidget *b : children) {
                if (a != b && a->isVisible() && b->isVisible()) {
                    // Both rectangles are in page coordinates, as these are siblings. Edges that
                    // merely touch do not intersect: a control 10 wide at x 0 and a neighbour at x
                    // 10 share no pixel.
                    EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                        << a->metaObject()->className() << " " << b->metaObject()->className();
                }
            }
        }
        // Goes further than the loop above, which sees only direct children of the page and not
        // what they hold.
        EXPECT_TRUE(quorlin::test::isLaidOutCleanly(*page));
        if (!folder.isEmpty())
            page->grab().save(QDir(folder).filePath(
                mode == AppearanceMode::light ? QStringLiteral("gallery-light.png")
                                              : QStringLiteral("gallery-dark.png")));
    }
}

} // namespace
} // namespace quorlin::ui::design
