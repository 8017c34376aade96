#pragma once

#include <QWidget>

class QLabel;

namespace quorlin::ui::design {

class SpacedText;

// The placeholder a screen shows when it has nothing to list: a symbol on a soft 56-point tile,
// a title, a message of at most 320 points wide with 20.15-point lines, and optional actions,
// 12 points apart and centred in the whole area with 60 points of padding at the bottom (so the
// block sits 30 points above the middle); in an area too short for both, the padding shrinks
// first. Nothing follows the message when there are no actions.
//
// Threads: GUI thread only.
class QuorlinEmptyState : public QWidget {
    Q_OBJECT

public:
    // `actions` may be null (no actions); the empty state takes ownership of it.
    QuorlinEmptyState(const QString &systemImage, const QString &title, const QString &message,
                      QWidget *actions = nullptr, QWidget *parent = nullptr);

    static constexpr int tileSide = 56;
    static constexpr qreal tileRadius = 16;
    static constexpr int messageMaxWidth = 320;
    static constexpr qreal messageLineHeight = 20.15;
    static constexpr int spacing = 12;
    static constexpr int bottomPadding = 60;

    QWidget *tile() const { return m_tile; }
    QLabel *titleLabel() const { return m_title; }
    QWidget *messageView() const;
    QWidget *actions() const { return m_actions; }

private:
    QWidget *m_tile = nullptr;
    QLabel *m_title = nullptr;
    SpacedText *m_message = nullptr;
    QWidget *m_actions = nullptr;
};

} // namespace quorlin::ui::design
