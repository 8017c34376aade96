#pragma once

#include "chat/homesuggestions.h"

#include <QAbstractButton>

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
    bool isHovered() const { return m_hovered; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    quorlin::chat::HomeSuggestion m_suggestion;
    bool m_hovered = false;
};

} // namespace quorlin::ui::chat
