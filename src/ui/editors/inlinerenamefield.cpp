/*
 * Turns a line edit into a field that gives one answer. Return, Enter and a real loss of focus all
 * go through commit(), Escape emits its own signal, and m_finished, shared by both ways out, lets
 * only the first through.
 */
#include "ui/editors/inlinerenamefield.h"

#include "ui/design/theme/designfont.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPalette>
#include <QTimer>

namespace quorlin::ui::editors {

InlineRenameField::InlineRenameField(const QString &initial, qreal fontSize, QFont::Weight weight,
                                     QWidget *parent)
    : QLineEdit(initial, parent)
{
    setFrame(false);
    setPlaceholderText(QStringLiteral("제목"));
    setFont(design::designFont(fontSize, weight));
    QPalette plain = palette();
    plain.setColor(QPalette::Base, Qt::transparent);
    setPalette(plain);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    // The owner places the field first; the focus follows once it is in its window.
    QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
}

void InlineRenameField::commit()
{
    if (m_finished)
        return;
    // Set before the signal: a receiver that hides or removes the field takes its focus, which
    // would bring focusOutEvent() back here.
    m_finished = true;
    Q_EMIT committed(text());
}

void InlineRenameField::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        commit();
        // Accepted even when already finished, so the key does not travel on to the parent widget.
        event->accept();
        return;
    case Qt::Key_Escape:
        if (!m_finished) {
            m_finished = true;
            Q_EMIT cancelled();
        }
        event->accept();
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

void InlineRenameField::focusOutEvent(QFocusEvent *event)
{
    // The base class finishes first, since commit() hands control to the owner.
    QLineEdit::focusOutEvent(event);
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        commit();
}

} // namespace quorlin::ui::editors
