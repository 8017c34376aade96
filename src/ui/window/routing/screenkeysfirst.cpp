/*
 * Settles a key press that both a screen's shortcut and a menu row would answer. It acts on
 * ShortcutOverride, which Qt sends to the focus widget before it matches shortcuts, looks for a
 * claim from that widget upwards, and disables the matching rows meanwhile. The event itself is
 * passed on.
 */
#include "ui/window/routing/screenkeysfirst.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QTimer>
#include <QWidget>

namespace quorlin::ui::window {

ScreenKeysFirst::ScreenKeysFirst(QMenuBar *bar) : QObject(bar), m_bar(bar)
{
    qApp->installEventFilter(this);
}

bool ScreenKeysFirst::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ShortcutOverride)
        return false;
    auto *focus = qobject_cast<QWidget *>(watched);
    if (!focus || focus->window() != m_bar->window())
        return false;
    const QKeySequence keys(static_cast<QKeyEvent *>(event)->keyCombination());
    if (!isClaimedByScreen(focus, keys))
        return false;
    for (QAction *top : m_bar->actions())
        for (QAction *row : top->menu()->actions())
            if (row->isEnabled() && row->shortcuts().contains(keys)) {
                row->setEnabled(false);
                // Fires once control is back in the event loop; with row as its context, the call
                // is dropped if the row is deleted first.
                QTimer::singleShot(0, row, [row] { row->setEnabled(true); });
            }
    return false;
}

bool ScreenKeysFirst::isClaimedByScreen(QWidget *focus, const QKeySequence &keys)
{
    for (QWidget *widget = focus; widget && !widget->isWindow(); widget = widget->parentWidget()) {
        const auto shortcuts = widget->findChildren<QShortcut *>(Qt::FindDirectChildrenOnly);
        for (const QShortcut *shortcut : shortcuts) {
            // A WidgetShortcut on an ancestor does not count, since Qt runs it only while its own
            // parent has the focus.
            const bool reaches = shortcut->context() == Qt::WidgetWithChildrenShortcut
                || (shortcut->context() == Qt::WidgetShortcut && widget == focus);
            if (reaches && shortcut->isEnabled() && shortcut->keys().contains(keys))
                return true;
        }
    }
    return false;
}

} // namespace quorlin::ui::window
