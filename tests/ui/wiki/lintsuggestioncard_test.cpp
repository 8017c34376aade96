/*
 * Shows one card per suggestion kind and clicks through its buttons, checking what each click
 * reports. The fixture builds the suggestion and hands the card callbacks that append to one
 * shared string list. Comparing that list once therefore checks which callback ran, in what order,
 * how often and with which id.
 */
#include "ui/wiki/lintsuggestioncard.h"

#include "ui/design/controlsfixture.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/controls/quorlinbutton.h"

#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace quorlin::ui::wiki {
namespace {

using quorlin::wiki::LintKind;
using quorlin::wiki::LintSuggestion;

class LintSuggestionCardTest : public design::test::ControlsFixture {
protected:
    // Only a duplicate names a second page; an orphan leaves secondaryWikiId at its default.
    static LintSuggestion suggestion(LintKind kind)
    {
        LintSuggestion s;
        s.kind = kind;
        s.primaryWikiId = QStringLiteral("a");
        if (kind == LintKind::duplicate) {
            s.id = QStringLiteral("dup:a|b");
            s.secondaryWikiId = QStringLiteral("b");
        } else {
            s.id = QStringLiteral("orphan:a");
        }
        s.title = QStringLiteral("제주 여행 · 제주 여행 계획");
        // Four repeats make the message long, so the check against the close button at the end
        // runs with a label that has much to show.
        s.message = QStringLiteral("두 위키가 같은 주제를 다루고 있어요. ").repeated(4);
        return s;
    }

    LintSuggestionCard::Callbacks recording()
    {
        // The callbacks are matched by position: merge, delete, dismiss. They capture the fixture,
        // so a card must not outlive it; the cards here are locals of the test body.
        return {[this](const LintSuggestion &s) { calls.append("merge " + s.id); },
                [this](const LintSuggestion &s) { calls.append("delete " + s.id); },
                [this](const LintSuggestion &s) { calls.append("dismiss " + s.id); }};
    }

    QStringList calls;
};

TEST_F(LintSuggestionCardTest, EachKindOffersItsActionThenIgnoreAndClose)
{
    const struct {
        LintKind kind;
        QString actionText;
        QString actionCall;
    } cases[] = {
        {LintKind::duplicate, QStringLiteral("합치기"), QStringLiteral("merge dup:a|b")},
        {LintKind::orphan, QStringLiteral("삭제"), QStringLiteral("delete orphan:a")},
    };
    for (const auto &c : cases) {
        // The list belongs to the fixture and outlives one pass of the loop, so entries of the
        // previous kind must go first.
        calls.clear();
        LintSuggestionCard card(suggestion(c.kind), recording());
        // The card stands alone without a parent layout, so the test gives it its width and takes
        // the height from its own hint.
        card.resize(460, card.sizeHint().height());
        card.show();
        EXPECT_EQ(card.actionButton()->text(), c.actionText);
        EXPECT_EQ(card.ignoreButton()->text(), QStringLiteral("무시"));
        EXPECT_EQ(card.closeButton()->accessibleName(), QStringLiteral("제안 닫기"));
        EXPECT_EQ(card.actionButton()->buttonStyle().kind,
                  c.kind == LintKind::duplicate ? design::QuorlinButtonStyle::Kind::solid
                                                : design::QuorlinButtonStyle::Kind::outline);
        QTest::mouseClick(card.actionButton(), Qt::LeftButton);
        QTest::mouseClick(card.ignoreButton(), Qt::LeftButton);
        card.closeButton()->click();
        const QString id = card.suggestion().id;
        // Ignore and close both dismiss. For the duplicate the list reads "merge dup:a|b",
        // "dismiss dup:a|b", "dismiss dup:a|b".
        EXPECT_EQ(calls, (QStringList{c.actionCall, "dismiss " + id, "dismiss " + id}));
        // The buttons sit side by side, left of the close button.
        EXPECT_LT(card.actionButton()->geometry().right(), card.ignoreButton()->geometry().left());
        EXPECT_LE(card.messageLabel()->geometry().right(), card.closeButton()->geometry().left());
    }
}

} // namespace
} // namespace quorlin::ui::wiki
