/*
 * Makes the wiki list's two empty states through their factory functions, checks the title and the
 * button's text and style, and clicks the button to see that the action handed in runs exactly
 * once.
 */
#include "ui/wiki/wikiliststates.h"

#include "ui/design/controlsfixture.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/containers/quorlinemptystate.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace quorlin::ui::wiki {
namespace {

class WikiListStatesTest : public design::test::ControlsFixture {};

TEST_F(WikiListStatesTest, EmptyStatesShowTheirTextsAndRunTheirAction)
{
    int calls = 0;
    // A new empty state is covered by adding an entry, as long as its factory takes just the
    // action.
    const struct {
        std::function<design::QuorlinEmptyState *(std::function<void()>)> make;
        QString title;
        QString button;
        design::QuorlinButtonStyle::Kind kind;
    } cases[] = {
        {makeEmptyWikiPage, QStringLiteral("아직 위키가 없어요"), QStringLiteral("새 위키"),
         design::QuorlinButtonStyle::Kind::solid},
        {makeWikiFilterEmptyState, QStringLiteral("조건에 맞는 위키가 없어요"),
         QStringLiteral("필터 풀기"), design::QuorlinButtonStyle::Kind::outline},
    };
    for (const auto &c : cases) {
        // Made without a parent, so the test owns it. The action refers to the counter, which
        // therefore has to outlive the state.
        std::unique_ptr<design::QuorlinEmptyState> state(c.make([&calls] { ++calls; }));
        state->resize(600, 400);
        state->show();
        EXPECT_EQ(state->titleLabel()->text(), c.title);
        auto *button = state->findChild<design::QuorlinButton *>();
        ASSERT_TRUE(button);
        EXPECT_EQ(button->text(), c.button);
        EXPECT_EQ(button->buttonStyle().kind, c.kind);
        // The counter runs on across the cases, 0 to 1 and then 1 to 2, so each click is measured
        // against the value just before it.
        const int before = calls;
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(calls, before + 1);
    }
}

} // namespace
} // namespace quorlin::ui::wiki
