#pragma once

#include "ui/design/theme/themecolor.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QMenu;
class QPainter;
class QMessageBox;
class QMimeData;
class QLayout;
class QVBoxLayout;

namespace quorlin::ui::design {
class PaddedLabel;
class QuorlinHoverHighlight;
} // namespace quorlin::ui::design

namespace quorlin::ui::sidebar {

// The frame every sidebar row shares: 28 points high, a rounded fill (row-hover fill while
// active, the accent's soft fill while an accepted drag is over it), an accent outline under the
// keyboard cursor (1.5 points) or a drag (1 point), the hover highlight (clear on the active
// row), a click, a double click, a context menu and an in-program drag of a text payload.
// Subclasses draw the content over the frame and say where it begins (leadingInset).
//
// GUI thread only.
class SidebarRow : public QWidget {
    Q_OBJECT

public:
    static constexpr int rowHeight = 28;
    static constexpr int trailingInset = 6;
    static constexpr qreal radius = 8;

    explicit SidebarRow(QWidget *parent = nullptr);

    bool isActive() const { return m_active; }
    void setActive(bool active);
    bool isUnderCursor() const { return m_underCursor; }
    void setUnderCursor(bool underCursor);
    bool isDropTarget() const { return m_dropTarget; }
    void setDropTarget(bool dropTarget);
    int leadingInset() const { return m_leadingInset; }
    void setLeadingInset(int inset);
    const design::QuorlinHoverHighlight &highlight() const { return *m_highlight; }

    // The text payload a drag from this row carries (empty: the row is not draggable) and the
    // label of the drag preview.
    void setDragPayload(const QString &text, const QString &symbol, const QString &title);
    const QString &dragText() const { return m_dragText; }
    // The drag's data: the payload as plain text. The caller owns it.
    QMimeData *dragData() const;

    // Called on a click (press and release without a drag), a double click, and to fill the
    // context menu (no menu when unset or when it adds nothing).
    std::function<void()> onClick;
    std::function<void()> onDoubleClick;
    std::function<void(QMenu &)> fillMenu;

    QSize sizeHint() const override { return QSize(120, rowHeight); }

protected:
    // The text colour of the content: tertiary while disabled (busy), accent while active, else
    // secondary.
    QColor foreground() const;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void startDrag();

    bool m_active = false;
    bool m_underCursor = false;
    bool m_dropTarget = false;
    int m_leadingInset = 10;
    design::QuorlinHoverHighlight *m_highlight;
    QString m_dragText;
    QString m_dragSymbol;
    QString m_dragTitle;
    bool m_pressed = false;
    QPoint m_pressPosition;
};

// Draws a symbol (12 points; none when empty) in a 16-point column at area's left, then, 6
// points on, the title in the painter's font on one line, cut as elide says; returns where the
// title ends.
qreal paintSymbolAndTitle(QPainter &painter, const QRectF &area, const QString &symbol,
                          const QString &title, const QColor &color,
                          Qt::TextElideMode elide = Qt::ElideRight);

// Appends a one-line text in the tertiary colour to column with the given margins around it (the
// headers and the empty texts of the sidebar's lists); returns the label.
design::PaddedLabel *addSidebarNote(QVBoxLayout *column, const QString &text, qreal fontSize,
                                    QFont::Weight weight, const QMargins &margins,
                                    qreal tracking = 0);

// The widgets of layout and of the layouts nested in it, in order.
QList<QWidget *> layoutWidgets(QLayout *layout);
// Empties column, the layout of owner, before the rows are built again: owner's child widgets are
// hidden and deleted later, since the rebuild may come from one of those rows' own buttons, menus
// or drops.
void clearRows(QWidget *owner, QLayout *column);
// Those of widgets that are a T, in order.
template <typename T>
QList<T *> widgetsOf(const QList<QWidget *> &widgets)
{
    QList<T *> found;
    for (QWidget *widget : widgets)
        if (auto *cast = qobject_cast<T *>(widget))
            found.append(cast);
    return found;
}

// Opens (window-modal, not blocking) a confirmation titled title with message, the destructive
// "삭제" and "취소"; "삭제" calls onDelete. The box deletes itself when closed.
QMessageBox *openDeleteConfirmation(QWidget *parent, const QString &title, const QString &message,
                                    std::function<void()> onDelete);

} // namespace quorlin::ui::sidebar
