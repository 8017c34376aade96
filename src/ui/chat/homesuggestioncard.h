#pragma once

#include "chat/homesuggestions.h"

#include <QAbstractButton>

namespace quorlin::ui::design {
class HoverTracker;
}

namespace quorlin::ui::chat {

// One ready-made question of the home page: the prompt over a small hint, the whole rounded
// rectangle clickable, tinted with the accent while the pointer is over it.
//
// Threads: GUI thread only.
class SuggestionCard : public QAbstractButton {
    Q_OBJECT

public:
    explicit SuggestionCard(const quorlin::chat::HomeSuggestion &suggestion, QWidget *parent = nullptr);
    const quorlin::chat::HomeSuggestion &suggestion() const { return m_suggestion; }
    bool isHovered() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    quorlin::chat::HomeSuggestion m_suggestion;
    design::HoverTracker *m_hover;
};

} // namespace quorlin::ui::chat
