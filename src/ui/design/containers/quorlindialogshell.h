#pragma once

#include "ui/design/containers/quorlindialogfooter.h"

#include <QMargins>
#include <QWidget>

#include <functional>

class QWindow;

namespace quorlin::ui::design {

class PaddedLabel;
class QuorlinKeycap;
class SymbolView;

// The frame of the small floating dialogs: a rounded card (radius 14, raised surface, 0.5-point
// dialog border) with a header row (accent icon, title, keycap), a hairline, the content
// (top-aligned, clipped, never scrolled), a hairline and the footer. Header and footer keep
// their natural heights; the content gets what remains.
//
// Pressing on the header row (title and keycap included) hands the drag to the window manager
// through QWindow::startSystemMove, so the user moves the dialog's window by its header; the
// content and the footer never move the window. The shell fills whatever size its window gives
// it and handles no keys. Hosted in a frameless window with a translucent background, the
// rounded corners show the desktop behind them.
//
// Threads: GUI thread only.
class QuorlinDialogShell : public QWidget {
    Q_OBJECT

public:
    // Starts the window manager's move of `window`; returns whether the platform took it.
    using SystemMove = std::function<bool(QWindow *window)>;

    static constexpr qreal cornerRadius = 14;
    static constexpr qreal borderWidth = 0.5;
    // The padding of the header row and of the footer alike.
    static constexpr QMargins barPadding{14, 11, 14, 11};

    // The shell takes ownership of content and footer; either may be null (left empty).
    QuorlinDialogShell(const QString &iconSystemName, const QString &title, const QString &keycap,
                       QWidget *content, QWidget *footer, QWidget *parent = nullptr);

    // Replaces how a header press starts the move (tests record the call). A null function
    // restores QWindow::startSystemMove.
    void setSystemMove(SystemMove move);

    QWidget *headerRow() const { return m_header; }
    QuorlinKeycap *keycap() const { return m_keycap; }
    // The area between the two hairlines that holds the content.
    QWidget *contentArea() const { return m_contentArea; }
    QWidget *content() const { return m_content; }
    QWidget *footer() const { return m_footer; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void startMove();

    SystemMove m_move;
    QWidget *m_header = nullptr;
    QuorlinKeycap *m_keycap = nullptr;
    QWidget *m_contentArea = nullptr;
    QWidget *m_content = nullptr;
    QWidget *m_footer = nullptr;
    QWidget *m_border = nullptr;
};

} // namespace quorlin::ui::design
