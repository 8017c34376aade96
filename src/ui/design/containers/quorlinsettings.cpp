/*
 * Builds a settings group: a small label above a card that holds the rows. The label's visibility
 * is not stored but worked out from a property on the section's ancestors, and event() repeats
 * that when the section is reparented or shown. Setting the property on an ancestor does not by
 * itself update a section already on screen.
 */
#include "ui/design/containers/quorlinsettings.h"

#include "ui/design/theme/appearance.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/behaviour/fadeprogress.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/painted/quorlinhairline.h"
#include "ui/design/containers/settingscard.h"
#include "ui/design/labels/spacedtext.h"
#include "ui/design/theme/themedwidgets.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quorlin::ui::design {

QuorlinSettingsSection::QuorlinSettingsSection(const QString &label, const QList<QWidget *> &rows,
                                               QWidget *parent)
    : QWidget(parent)
{
    m_label = new PaddedLabel(
        label, PaddedLabel::oneLine(11.5, AppTheme::titleWeight, AppTheme::textTertiary, 0.345));
    m_card = new SettingsCard(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(labelGap);
    column->addWidget(m_label);
    column->addWidget(m_card);
    for (QWidget *row : rows)
        addRow(row);
    // Without a parent the search finds nothing and the label stays visible; the ParentChange
    // event settles it later.
    applyHidesLabel();
}

void QuorlinSettingsSection::addRow(QWidget *row)
{
    // Relies on the card already having a layout. Rows appear in call order, and the layout makes
    // each one a child of the card.
    m_card->layout()->addWidget(row);
}

bool QuorlinSettingsSection::hidesLabel() const
{
    // The nearest ancestor that has the property decides: false on an inner page wins over true on
    // the window around it. The section's own property is not looked at.
    for (const QWidget *ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        const QVariant value = ancestor->property(hidesLabelProperty);
        // An unset property gives an invalid QVariant, unlike one set to false, so the search goes
        // on only past ancestors that say nothing.
        if (value.isValid())
            return value.toBool();
    }
    return false;
}

bool QuorlinSettingsSection::event(QEvent *event)
{
    // ParentChange comes only when the section's own parent changes; Show catches a move of some
    // ancestor higher up.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        applyHidesLabel();
    return QWidget::event(event);
}

void QuorlinSettingsSection::applyHidesLabel()
{
    // A hidden widget takes no room in the layout, and the gap goes with it.
    m_label->setVisible(!hidesLabel());
}

} // namespace quorlin::ui::design
