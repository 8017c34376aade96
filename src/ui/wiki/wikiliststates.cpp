/*
 * Builds the wiki page's three empty states, each with a symbol name, a title, a hint and one
 * button. The factories differ in their texts, button style and action; a shared helper makes the
 * button and ties the action to its click. No parent is passed, so the caller has to place the
 * widget.
 */
#include "ui/wiki/wikiliststates.h"

#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/containers/quorlinemptystate.h"

namespace quorlin::ui::wiki {

using design::QuorlinButton;
using design::QuorlinButtonStyle;
using design::QuorlinEmptyState;

namespace {

QuorlinButton *actionButton(const QString &text, QuorlinButtonStyle style, std::function<void()> action)
{
    auto *button = new QuorlinButton(text, style);
    // The button is the connection's context too, so the stored action goes when the button does.
    // Calling an empty std::function would throw, hence the check.
    QObject::connect(button, &QuorlinButton::clicked, button, [action = std::move(action)] {
        if (action)
            action();
    });
    return button;
}

} // namespace

QuorlinEmptyState *makeEmptyWikiPage(std::function<void()> createWiki)
{
    return new QuorlinEmptyState(QStringLiteral("books.vertical"), QStringLiteral("아직 위키가 없어요"),
                                 QStringLiteral("메모를 고르면 AI가 주제별 위키로 엮어 줘요."),
                                 actionButton(QStringLiteral("새 위키"), QuorlinButtonStyle::solid(12.5),
                                              std::move(createWiki)));
}

QuorlinEmptyState *makeWikiFilterEmptyState(std::function<void()> clearFilter)
{
    return new QuorlinEmptyState(QStringLiteral("line.3.horizontal.decrease.circle"),
                                 QStringLiteral("조건에 맞는 위키가 없어요"),
                                 QStringLiteral("필터를 바꾸거나 모두 풀어 보세요."),
                                 actionButton(QStringLiteral("필터 풀기"), QuorlinButtonStyle::outline(12.5),
                                              std::move(clearFilter)));
}

QuorlinEmptyState *makeWikiNoLinksState(bool isRelinking, std::function<void()> relink)
{
    QuorlinButton *button = actionButton(QStringLiteral("관계도 다시 그리기"),
                                         QuorlinButtonStyle::outline(12.5), std::move(relink));
    // The flag is read once, here. A relink that starts or ends later shows only after a rebuild,
    // which WikiListView::refreshBody() triggers.
    button->setEnabled(!isRelinking);
    return new QuorlinEmptyState(
        QStringLiteral("point.3.connected.trianglepath.dotted"), QStringLiteral("아직 이어진 위키가 없어요"),
        QStringLiteral("위키끼리 주제가 가까우면 저절로 이어져요. 지금은 이을 만큼 가까운 짝이 없어요 — 위키가 "
                       "늘면 생겨요."),
        button);
}

} // namespace quorlin::ui::wiki
