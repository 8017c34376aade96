/*
 * Builds single wiki rows from a made-up page and reads their labels, badges and geometry back.
 * Each test changes a few fields of page() and passes them to the row with a related count, a
 * folder switch, an attention flag and a fixed present time. Rows whose geometry is measured are
 * resized and shown first, because the layout places their children only then.
 */
#include "ui/wiki/wikirowview.h"

#include "ui/design/controlsfixture.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/painted/quorlinlabels.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace quorlin::ui::wiki {
namespace {

using quorlin::wiki::WikiRowMark;
using storage::MarkdownStatus;

class WikiRowViewTest : public design::test::ControlsFixture {
protected:
    // A fixed present keeps the day labels the same whenever the test runs; the rows get it as
    // their last argument.
    const QDateTime now{QDate(2026, 6, 10), QTime(15, 0)};

    storage::Wiki page(MarkdownStatus status = MarkdownStatus::completed) const
    {
        storage::Wiki wiki;
        wiki.id = QStringLiteral("w1");
        wiki.title = QStringLiteral("여행 계획");
        wiki.markdownStatus = status;
        wiki.createdAt = now.addDays(-30);
        wiki.updatedAt = now.addDays(-2);
        return wiki;
    }

    // The day comes last in the meta line, after a varying number of parts, so it is taken from
    // the end: index -1 of "메모 0개 · … 갱신" is the "… 갱신" part.
    static QString dayPart(const QString &meta) { return meta.section(QStringLiteral(" · "), -1); }
};

TEST_F(WikiRowViewTest, BareRowShowsTitleAndTwoMetaParts)
{
    storage::Wiki wiki = page();
    wiki.summary = QString(); // an empty summary shows no line
    // The folder is set although this row must not show it: the third constructor argument is
    // false, so the meta line has two parts. A related count of 0 adds no part either.
    wiki.folder = QStringLiteral("여행");
    WikiRowView row(wiki, 0, false, false, now);
    row.resize(480, row.sizeHint().height());
    row.show();
    EXPECT_EQ(row.titleLabel()->text(), QStringLiteral("여행 계획"));
    EXPECT_FALSE(row.summaryLabel());
    EXPECT_FALSE(row.markWidget());
    EXPECT_FALSE(row.editedBadge());
    EXPECT_FALSE(row.isHovered());
    const QStringList parts = row.metaLabel()->text().split(QStringLiteral(" · "));
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0], QStringLiteral("메모 0개"));
    EXPECT_TRUE(parts[1].endsWith(QStringLiteral(" 갱신")));

    // The same page with the switch on and a count of 2 gains the folder in front and the related
    // wikis after the memos, four parts in all.
    WikiRowView withFolder(wiki, 2, true, false, now);
    EXPECT_TRUE(withFolder.metaLabel()->text().startsWith(QStringLiteral("여행 · 메모 0개 · 관련 위키 2 · ")));

    // An earlier year shows in the day label.
    wiki.updatedAt = now.addYears(-1);
    // With the present in June 2026 this page dates from 2025, and the label has to say so. The
    // page from two days before leaves its year out.
    WikiRowView old(wiki, 0, false, false, now);
    EXPECT_TRUE(dayPart(old.metaLabel()->text()).contains(QString::number(now.date().year() - 1)));
    EXPECT_FALSE(dayPart(withFolder.metaLabel()->text()).contains(QString::number(now.date().year())));
}

TEST_F(WikiRowViewTest, StatusMarksAndTheEditedBadge)
{
    const struct {
        MarkdownStatus status;
        bool attention;
        WikiRowMark mark;
        QString accessibleName;
    } cases[] = {
        {MarkdownStatus::processing, false, WikiRowMark::organizing, QStringLiteral("정리 중")},
        {MarkdownStatus::failed, true, WikiRowMark::failed, QString()},
        {MarkdownStatus::completed, true, WikiRowMark::attention, QStringLiteral("정리 제안 있음")},
    };
    // The failed case also has attention set and still expects the failed mark, so a failure takes
    // precedence over a suggestion.
    for (const auto &c : cases) {
        storage::Wiki wiki = page(c.status);
        wiki.markdownEdited = true;
        wiki.summary = QStringLiteral("짧은 요약");
        WikiRowView row(wiki, 0, false, c.attention, now);
        row.resize(480, row.sizeHint().height());
        row.show();
        EXPECT_EQ(row.mark(), c.mark);
        ASSERT_TRUE(row.markWidget());
        // A failure is a badge with readable text, while the other marks are recognised by their
        // accessible name.
        if (c.mark == WikiRowMark::failed) {
            auto *badge = qobject_cast<design::QuorlinBadge *>(row.markWidget());
            ASSERT_TRUE(badge);
            EXPECT_EQ(badge->text(), QStringLiteral("정리 실패"));
        } else {
            EXPECT_EQ(row.markWidget()->accessibleName(), c.accessibleName);
        }
        ASSERT_TRUE(row.editedBadge());
        EXPECT_EQ(row.editedBadge()->text(), QStringLiteral("직접 편집"));
        // The badge follows the mark on the title line.
        EXPECT_GT(row.editedBadge()->geometry().left(), row.markWidget()->geometry().right());
        ASSERT_TRUE(row.summaryLabel());
        EXPECT_EQ(row.summaryLabel()->text(), QStringLiteral("짧은 요약"));
    }
}

TEST_F(WikiRowViewTest, HoverFollowsThePointer)
{
    WikiRowView row(page(), 0, false, false, now);
    row.resize(480, row.sizeHint().height());
    row.show();
    EXPECT_FALSE(row.isHovered());
    // The events are sent straight to the row, so the result does not depend on where the real
    // pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), row.mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(&row, &enter);
    EXPECT_TRUE(row.isHovered());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&row, &leave);
    EXPECT_FALSE(row.isHovered());
}

TEST_F(WikiRowViewTest, SummaryNeverTakesMoreThanTwoLines)
{
    storage::Wiki wiki = page();
    // Eight characters repeated 40 times make 320, far more than two lines hold at a width of 360.
    wiki.summary = QStringLiteral("아주 긴 요약 ").repeated(40);
    WikiRowView row(wiki, 0, false, false, now);
    row.resize(360, row.sizeHint().height());
    row.show();
    ASSERT_TRUE(row.summaryLabel());
    // The limit comes from the label's own font, so it holds whatever font the machine has.
    const int line = QFontMetrics(row.summaryLabel()->font()).lineSpacing();
    EXPECT_LE(row.summaryLabel()->height(), 2 * line);
    // QRect's bottom is the last row of pixels inside the rectangle, so a meta line directly under
    // the summary passes and one overlapping it by more than a pixel row fails.
    EXPECT_GE(row.metaLabel()->geometry().top(), row.summaryLabel()->geometry().bottom());
}

} // namespace
} // namespace quorlin::ui::wiki
