#include "ui/wiki/wikiliststates.h"

#include "ui/design/quorlinbutton.h"
#include "ui/design/quorlinemptystate.h"

namespace quorlin::ui::wiki {

using design::QuorlinButton;
using design::QuorlinButtonStyle;
using design::QuorlinEmptyState;

namespace {

QuorlinButton *actionButton(const QString &text, QuorlinButtonStyle style, std::function<void()> action)
{
    auto *button = new QuorlinButton(text, style);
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

} // namespace quorlin::ui::wiki
