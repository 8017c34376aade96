#pragma once

#include "wiki/wikilint.h"

#include <QWidget>

#include <functional>

class QToolButton;

namespace quorlin::ui::design {
class PaddedLabel;
class QuorlinButton;
} // namespace quorlin::ui::design

namespace quorlin::ui::wiki {

// One lint suggestion of the wiki list: the merge or leaf tile, the title, the message, the
// action row ("합치기" for a duplicate pair, "삭제" for a page without memos, then "무시") and
// the close button "제안 닫기". "무시" and the close button both dismiss; the page records the
// dismissal and drops the card.
//
// Threads: GUI thread only.
class LintSuggestionCard : public QWidget {
    Q_OBJECT

public:
    static inline const QString mergeText = QStringLiteral("합치기");
    static inline const QString deleteText = QStringLiteral("삭제");
    static inline const QString ignoreText = QStringLiteral("무시");
    static inline const QString closeName = QStringLiteral("제안 닫기");

    struct Callbacks {
        std::function<void(const quorlin::wiki::LintSuggestion &)> merge;
        std::function<void(const quorlin::wiki::LintSuggestion &)> deleteOrphan;
        std::function<void(const quorlin::wiki::LintSuggestion &)> dismiss;
    };

    LintSuggestionCard(const quorlin::wiki::LintSuggestion &suggestion, Callbacks callbacks,
                       QWidget *parent = nullptr);

    const quorlin::wiki::LintSuggestion &suggestion() const { return m_suggestion; }

    // What the tests and screenshots look at.
    design::PaddedLabel *titleLabel() const { return m_title; }
    design::PaddedLabel *messageLabel() const { return m_message; }
    design::QuorlinButton *actionButton() const { return m_action; } // "합치기" or "삭제"
    design::QuorlinButton *ignoreButton() const { return m_ignore; }
    QToolButton *closeButton() const { return m_close; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    quorlin::wiki::LintSuggestion m_suggestion;
    Callbacks m_callbacks;
    design::PaddedLabel *m_title = nullptr;
    design::PaddedLabel *m_message = nullptr;
    design::QuorlinButton *m_action = nullptr;
    design::QuorlinButton *m_ignore = nullptr;
    QToolButton *m_close = nullptr;
};

} // namespace quorlin::ui::wiki
