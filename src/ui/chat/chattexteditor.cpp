/*
 * Keeps a plain-text field's height matched to its laid-out text and turns Enter into a send
 * request. Edits reach the owner through composedTextChanged, which is muted while setText() runs.
 * Each change of the layout's size goes through recalculateHeight(), which sets the fixed height
 * that the size hints also report. Focusing, and the send after a composition, wait for the next
 * event-loop turn.
 */
#include "ui/chat/chattexteditor.h"

#include "ui/design/theme/designfont.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace quorlin::ui::chat {

QFont ChatTextEditor::editorFont()
{
    return design::designFont(14);
}

int ChatTextEditor::lineHeight()
{
    return int(std::ceil(QFontMetricsF(editorFont()).lineSpacing()));
}

ChatTextEditor::ChatTextEditor(QWidget *parent)
    : DropIgnoringTextView(parent), m_contentHeight(lineHeight())
{
    setAcceptRichText(false);
    setFont(editorFont());
    document()->setDefaultFont(editorFont());
    // Without a margin the document's height is that of its lines alone, so recalculateHeight()
    // can compare it with whole multiples of lineHeight().
    document()->setDocumentMargin(0);
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // No background of its own: the box around it draws one.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(m_contentHeight);

    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &ChatTextEditor::recalculateHeight);
    connect(this, &DropIgnoringTextView::composedTextChanged, this, [this] {
        if (!m_settingText)
            Q_EMIT textEdited(composedText());
    });
}

void ChatTextEditor::setText(const QString &text)
{
    if (text == composedText())
        return;
    // Resetting the input method and replacing the text can both raise composedTextChanged; the
    // flag keeps the owner's own text from coming back to it as a user's edit.
    m_settingText = true;
    // A composition belongs to the text being replaced.
    if (hasPreedit() && hasFocus())
        QGuiApplication::inputMethod()->reset();
    setPlainText(text);
    moveCursor(QTextCursor::End);
    m_settingText = false;
}

void ChatTextEditor::setFocusToken(int token)
{
    if (token == m_lastFocusToken)
        return;
    m_lastFocusToken = token;
    QTimer::singleShot(0, this, [this] {
        if (window()->isVisible())
            setFocus(Qt::OtherFocusReason);
    });
}

QSize ChatTextEditor::sizeHint() const
{
    return QSize(DropIgnoringTextView::sizeHint().width(), m_contentHeight);
}

QSize ChatTextEditor::minimumSizeHint() const
{
    return QSize(0, m_contentHeight);
}

void ChatTextEditor::recalculateHeight()
{
    const qreal used = document()->size().height();
    const int line = lineHeight();
    // With a 17-pixel line, a used height of 50.4 gives 51, an empty document still gets 17, and
    // 204 is cut to 170.
    const int height = std::clamp(int(std::ceil(used)), line, maximumLines * line);
    if (height != m_contentHeight) {
        m_contentHeight = height;
        setFixedHeight(height);
    }
    if (used > maximumLines * line)
        ensureCursorVisible();
}

void ChatTextEditor::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        DropIgnoringTextView::keyPressEvent(event);
        return;
    }
    event->accept();
    if (event->modifiers() & Qt::ShiftModifier) {
        // textCursor() returns a copy, but inserting through it edits the document itself and
        // replaces any selected text.
        textCursor().insertText(QStringLiteral("\n"));
        ensureCursorVisible();
        return;
    }
    if (hasPreedit()) {
        commitPreedit();
        QTimer::singleShot(0, this, [this] { Q_EMIT submitRequested(); });
        return;
    }
    Q_EMIT submitRequested();
}

} // namespace quorlin::ui::chat
