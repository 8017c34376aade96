/*
 * Wraps a QLineEdit in a painted rounded field with a magnifier and a clear button. The line edit
 * owns the text and the focus; the field forwards both, and reports changes through its signals.
 * Keys and focus changes are seen in eventFilter(), because those events go to the inner edit and
 * not to this widget. Text changes from typing, setText() or clearing all pass through one
 * connection, which also shows or hides the clear button.
 */
#include "ui/design/controls/quorlinsearchfield.h"

#include "ui/design/theme/appearance.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/painted/paintshapes.h"
#include "ui/design/controls/searchclearbutton.h"
#include "ui/design/painted/symbolview.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

#include <cmath>

namespace quorlin::ui::design {

namespace {

constexpr int fieldHeight = 28;
constexpr qreal searchSymbolSize = SearchClearButton::side;

} // namespace

QuorlinSearchField::QuorlinSearchField(const QString &placeholder, qreal minWidth, QWidget *parent)
    : QWidget(parent)
{
    m_magnifier = new SymbolView(QStringLiteral("magnifyingglass"), searchSymbolSize,
                                 AppTheme::textTertiary, this);
    m_edit = new QLineEdit(this);
    m_edit->setFrame(false);
    m_edit->setPlaceholderText(placeholder);
    m_edit->setFont(designFont(12.5));
    // The native macOS ring would outline the inner edit instead of the rounded field.
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_edit->installEventFilter(this);
    m_clear = new SearchClearButton(this);
    // The edit starts empty and textChanged fires only on a change, so the first state has to be
    // set by hand.
    m_clear->hide();

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(9, 0, 9, 0);
    row->setSpacing(6);
    row->addWidget(m_magnifier, 0, Qt::AlignVCenter);
    row->addWidget(m_edit, 1, Qt::AlignVCenter);
    row->addWidget(m_clear, 0, Qt::AlignVCenter);

    setFixedHeight(fieldHeight);
    setMinimumWidth(int(std::ceil(minWidth)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Giving focus to the field then lands in the edit, where typing works.
    setFocusProxy(m_edit);
    applyColors();

    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_clear->setVisible(!text.isEmpty());
        Q_EMIT textChanged(text);
    });
    connect(m_clear, &QAbstractButton::clicked, m_edit, &QLineEdit::clear);
    // The edit's palette holds copies of the theme colours, so a scheme change must refill it; the
    // background is looked up on each paint.
    connect(&Appearance::shared(), &Appearance::schemeChanged, this,
            &QuorlinSearchField::applyColors);
}

QString QuorlinSearchField::text() const
{
    return m_edit->text();
}

void QuorlinSearchField::setText(const QString &text)
{
    // QLineEdit::setText moves the cursor to the end and drops the undo history, so writing back
    // the same text while the user types must do nothing.
    if (text != m_edit->text())
        m_edit->setText(text);
}

bool QuorlinSearchField::isFocused() const
{
    return m_edit->hasFocus();
}

void QuorlinSearchField::setFocused(bool focused)
{
    // Focus is dropped only if the edit has it, so focus held by another widget is left alone.
    if (focused)
        m_edit->setFocus(Qt::OtherFocusReason);
    else if (m_edit->hasFocus())
        m_edit->clearFocus();
}

QSize QuorlinSearchField::sizeHint() const
{
    return QSize(std::max(minimumWidth(), QWidget::sizeHint().width()), fieldHeight);
}

bool QuorlinSearchField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_edit)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        // A key with Shift, Control or another modifier goes its normal way. The keypad flag is
        // let through because the keypad's Enter carries it.
        if (key->modifiers() & ~Qt::KeypadModifier)
            break;
        const bool isReturn = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (key->key() == Qt::Key_Escape && !m_edit->text().isEmpty()) {
            // Claiming the shortcut override keeps a page's Escape shortcut from firing; the key
            // press that follows then empties the field.
            event->accept();
            if (event->type() == QEvent::KeyPress)
                m_edit->clear();
            return true;
        }
        // Qt may send a shortcut override before the key press. Both are claimed, but the action
        // runs on the press alone, so one keystroke does not submit twice. With no action set,
        // Return goes on to the line edit.
        if (isReturn && m_onSubmit) {
            event->accept();
            if (event->type() == QEvent::KeyPress)
                m_onSubmit();
            return true;
        }
        break;
    }
    case QEvent::FocusIn:
        // Reported without being consumed: the edit still needs the event to show its cursor.
        Q_EMIT focusedChanged(true);
        break;
    case QEvent::FocusOut:
        Q_EMIT focusedChanged(false);
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void QuorlinSearchField::applyColors()
{
    QPalette palette = m_edit->palette();
    // A clear base lets the rounded fill from paintEvent() show through the edit.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, AppTheme::textPrimary.current());
    m_edit->setPalette(palette);
    update();
}

void QuorlinSearchField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    fillRoundedRect(painter, QRectF(rect()), 8, AppTheme::subtleFill.current());
}

} // namespace quorlin::ui::design
