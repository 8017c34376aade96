/*
 * Builds a chip for a file with a very long Korean name in each of two looks, then checks the
 * name, the width, the remove button and the signal a click sends. Each ChipLookCase row holds
 * what one look should give, and the single parameterised body reads it through GetParam. Pointer
 * events come from the fixture's hover(), so the real pointer plays no part.
 */
#include "ui/design/controls/attachmentchip.h"

#include "controlsfixture.h"
#include "support/casenames.h"
#include "ui/design/labels/paddedlabel.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace quorlin::ui::design {
namespace {

struct ChipLookCase {
    const char *name;
    AttachmentChip::Look look;
    // The remove symbol at rest and under the pointer.
    AdaptiveColor rest;
    AdaptiveColor hovered;
    Qt::CursorShape cursor;
    QString removeName;
    bool widthCapped;
    friend void PrintTo(const ChipLookCase &c, std::ostream *out) { *out << c.name; }
};

class AttachmentChipTest : public test::ControlsFixture,
                           public ::testing::WithParamInterface<ChipLookCase> {};

TEST_P(AttachmentChipTest, ShowsTheFileAndReportsItsRemoval)
{
    const ChipLookCase &c = GetParam();
    const QString longName = QString(QStringLiteral("아주-긴-파일-이름")).repeated(8)
                             + QStringLiteral(".txt");
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/tmp/보관/") + longName);
    auto chip = std::make_unique<AttachmentChip>(url, c.look);
    chip->resize(chip->sizeHint());
    chip->show();

    EXPECT_EQ(chip->nameLabel()->text(), longName);
    // The name is 84 characters long, 8 times 10 plus 4 for the suffix, so a look without a width
    // limit asks for more than maximumWidth, as the capsule row expects.
    EXPECT_EQ(chip->sizeHint().width() <= AttachmentChip::maximumWidth, c.widthCapped);

    AttachmentRemoveButton *remove = chip->removeButton();
    EXPECT_EQ(remove->cursor().shape(), c.cursor);
    EXPECT_EQ(remove->accessibleName(), c.removeName);
    EXPECT_EQ(remove->symbolColor(), c.rest.current());
    hover(*remove, true);
    EXPECT_EQ(remove->symbolColor(), c.hovered.current());
    hover(*remove, false);
    EXPECT_EQ(remove->symbolColor(), c.rest.current());

    QSignalSpy removed(chip.get(), &AttachmentChip::removeRequested);
    remove->click();
    ASSERT_EQ(removed.count(), 1);
    // The signal carries the whole URL rather than the shown name, so a receiver can tell apart
    // files of the same name.
    EXPECT_EQ(removed.at(0).at(0).toUrl(), url);
}

INSTANTIATE_TEST_SUITE_P(
    Looks, AttachmentChipTest,
    ::testing::Values(
        ChipLookCase{"capsule", AttachmentChip::Look::capsule, AppTheme::textTertiary,
                     AppTheme::textPrimary, Qt::ArrowCursor, QString(), false},
        ChipLookCase{"card", AttachmentChip::Look::card, AppTheme::textSecondary,
                     AppTheme::textSecondary, Qt::PointingHandCursor, QStringLiteral("첨부 빼기"),
                     true}),
    quorlin::test::CaseNames());

} // namespace
} // namespace quorlin::ui::design
