/*
 * Lays out a hairline above a hint and two buttons, and reports what the user asks for through
 * signals; the saving itself is left to whoever listens. The save button and the key lead to the
 * same saveRequested(), and setSaveEnabled() switches both together.
 */
#include "ui/design/containers/editfooter.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/painted/quorlinhairline.h"
#include "ui/design/painted/symbolview.h"
#include "ui/design/theme/themedwidgets.h"

#include <QAbstractScrollArea>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

namespace quorlin::ui::design {

EditFooter::EditFooter(const QString &hint, const QKeySequence &saveKey, QWidget *shortcutScope, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 28, 0, 0);
    column->setSpacing(18);
    column->addWidget(new QuorlinHairline);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    auto *hintLabel = new PaddedLabel(hint, PaddedLabel::oneLine(12, QFont::Normal, AppTheme::textTertiary));
    hintLabel->setObjectName(QStringLiteral("footerHint"));
    // The stretch gives the hint all spare width, which pushes the buttons to the right end.
    row->addWidget(hintLabel, 1);
    m_cancel = new QuorlinButton(QStringLiteral("취소"), QuorlinButtonStyle::outline(12.5));
    m_save = new QuorlinButton(QStringLiteral("저장"), QuorlinButtonStyle::solid(12.5));
    row->addWidget(m_cancel);
    row->addWidget(m_save);
    column->addLayout(row);
    connect(m_cancel, &QAbstractButton::clicked, this, &EditFooter::cancelRequested);
    connect(m_save, &QAbstractButton::clicked, this, &EditFooter::saveRequested);

    // The key's reach is judged from the shortcut's parent, hence the scope as parent. With a null
    // scope the key works only while the focus is inside the footer.
    m_shortcut = new QShortcut(saveKey, shortcutScope ? shortcutScope : this);
    m_shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(m_shortcut, &QShortcut::activated, this, [this] {
        // Covers a button disabled by another route, through saveButton() or a disabled ancestor,
        // while the shortcut itself is still enabled.
        if (m_save->isEnabled())
            Q_EMIT saveRequested();
    });
}

void EditFooter::setSaveEnabled(bool enabled)
{
    m_save->setEnabled(enabled);
    m_shortcut->setEnabled(enabled);
}

} // namespace quorlin::ui::design
