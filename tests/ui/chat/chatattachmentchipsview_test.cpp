/*
 * Drives the attachment chip strip on a shown page, through its public calls and through real
 * clicks and hovers on its children. The tests set a list of files, then read the chips back by
 * index, since chip order has to follow file order. Layout is checked at two widths, with the
 * event loop run after each resize so that the chip geometry is settled before it is read. Removal
 * is checked from both sides: the signal's list and the view's own list must agree.
 */
#include "ui/chat/chatattachmentchipsview.h"

#include "chatfixture.h"
#include "ui/design/controls/attachmentchip.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/painted/symbolview.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace quorlin::ui::chat {
namespace {

using design::AppTheme;

class ChatAttachmentChipsViewTest : public test::ChatFixture {
protected:
    static QUrl file(const QString &name) { return QUrl::fromLocalFile(QStringLiteral("/tmp/") + name); }
};

TEST_F(ChatAttachmentChipsViewTest, ShowsOneChipPerFileInOrderAndWraps)
{
    auto &view = showOnPage(new ChatAttachmentChipsView, QSize(400, 100));
    const QList<QUrl> files{file(QStringLiteral("회의록.pdf")), file(QStringLiteral("사진.png")),
                            file(QStringLiteral("notes.md"))};
    view.setAttachments(files);
    ASSERT_EQ(view.chips().size(), 3);
    for (qsizetype i = 0; i < files.size(); ++i) {
        design::AttachmentChip *chip = view.chips().at(i);
        EXPECT_EQ(chip->url(), files.at(i));
        // The label and the symbol are looked up by type among the chip's children, so this relies
        // on the first match being the file name's label.
        const auto *name = chip->findChild<design::PaddedLabel *>();
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text(), files.at(i).fileName());
        EXPECT_EQ(name->look().fontSize, 11);
        EXPECT_TRUE(name->look().singleLine);
        const auto *symbol = chip->findChild<design::SymbolView *>();
        ASSERT_NE(symbol, nullptr);
        EXPECT_EQ(symbol->symbol(), QStringLiteral("doc"));
    }

    // In one row 6 apart at a wide width, in rows 6 apart at a narrow one.
    const int wide = view.chips().at(0)->sizeHint().width() + view.chips().at(1)->sizeHint().width() +
                     view.chips().at(2)->sizeHint().width() + 12;
    // The three hint widths plus 12 for the two gaps of 6: the exact width at which all the chips
    // still fit in one row.
    view.resize(wide, view.heightForWidth(wide));
    QCoreApplication::processEvents();
    const QRect first = view.chips().at(0)->geometry();
    EXPECT_EQ(first.topLeft(), QPoint(0, 0));
    // QRect::right() is left + width - 1, hence the + 1 before the gap of 6.
    EXPECT_EQ(view.chips().at(1)->geometry().left(), first.right() + 1 + 6);
    EXPECT_EQ(view.chips().at(2)->geometry().top(), 0);
    // One pixel more than the first chip leaves no room for the gap and a second chip, so the next
    // chip has to wrap.
    view.resize(first.width() + 1, view.heightForWidth(first.width() + 1));
    QCoreApplication::processEvents();
    EXPECT_EQ(view.chips().at(1)->geometry().top(), first.height() + 6);
    EXPECT_EQ(view.height(), view.chips().at(2)->geometry().bottom() + 1);
}

// A remove button takes every occurrence of its file out, keeps the others' order and chips.
TEST_F(ChatAttachmentChipsViewTest, RemoveTakesEveryOccurrence)
{
    auto &view = showOnPage(new ChatAttachmentChipsView, QSize(600, 100));
    const QUrl a = file(QStringLiteral("a.pdf"));
    const QUrl b = file(QStringLiteral("b.txt"));
    const QUrl c = file(QStringLiteral("c.png"));
    view.setAttachments({a, b, c, b});
    // c sits at index 2 between the two b entries. The same pointer must turn up at index 1
    // afterwards, which shows that its chip was kept and not rebuilt.
    design::AttachmentChip *kept = view.chips().at(2);
    QSignalSpy edited(&view, &ChatAttachmentChipsView::attachmentsEdited);
    QTest::mouseClick(view.chips().at(1)->removeButton(), Qt::LeftButton);
    ASSERT_EQ(edited.size(), 1);
    EXPECT_EQ(edited.at(0).at(0).value<QList<QUrl>>(), (QList<QUrl>{a, c}));
    EXPECT_EQ(view.attachments(), (QList<QUrl>{a, c}));
    ASSERT_EQ(view.chips().size(), 2);
    EXPECT_EQ(view.chips().at(1), kept);
}

TEST_F(ChatAttachmentChipsViewTest, RemoveButtonBrightensUnderThePointer)
{
    auto &view = showOnPage(new ChatAttachmentChipsView, QSize(600, 100));
    view.setAttachments({file(QStringLiteral("a.pdf")), file(QStringLiteral("b.pdf"))});
    design::AttachmentRemoveButton *first = view.chips().at(0)->removeButton();
    design::AttachmentRemoveButton *second = view.chips().at(1)->removeButton();
    EXPECT_EQ(first->symbolColor(), AppTheme::textTertiary.current());
    EXPECT_EQ(first->cursor().shape(), Qt::ArrowCursor);
    // Enters and leaves the first button only; the second one's colour shows that the hover state
    // is held per button.
    hover(*first, true);
    EXPECT_EQ(first->symbolColor(), AppTheme::textPrimary.current());
    EXPECT_EQ(second->symbolColor(), AppTheme::textTertiary.current());
    hover(*first, false);
    EXPECT_EQ(first->symbolColor(), AppTheme::textTertiary.current());
}

} // namespace
} // namespace quorlin::ui::chat
