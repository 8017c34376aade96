/*
 * Pairs a read-only line edit with a button that copies its text; the field itself is the only
 * store of the text.
 */
#include "ui/design/controls/copyfield.h"

#include "platform/threading.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/theme/designfont.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>

namespace quorlin::ui::design {

CopyField::CopyField(const QString &accessibleName, const QString &buttonText, QWidget *parent)
    : QWidget(parent)
{
    Q_ASSERT(isGuiThread());
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_field = new QLineEdit(this);
    m_field->setReadOnly(true);
    m_field->setFont(designFont(12));
    m_field->setAccessibleName(accessibleName);
    row->addWidget(m_field, 1);
    m_copy = new QuorlinButton(buttonText, QuorlinButtonStyle::outline(12.5), this);
    // Reads the field at the moment of the click, so it copies the latest text and all of it,
    // whatever is selected.
    connect(m_copy, &QAbstractButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(m_field->text()); });
    row->addWidget(m_copy);
}

void CopyField::setText(const QString &text)
{
    // Setting the same text again would clear the user's selection and move the cursor.
    if (m_field->text() == text)
        return;
    m_field->setText(text);
    // QLineEdit::setText() leaves the cursor at the end, which would show the tail of a long text.
    m_field->setCursorPosition(0);
}

} // namespace quorlin::ui::design
