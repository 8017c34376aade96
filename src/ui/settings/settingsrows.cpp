/*
 * Builds and clears the small widgets that settings pages put in their cards. Colours come in as
 * functions instead of values, so a dot or a message can follow a change of scheme.
 */
#include "ui/settings/settingsrows.h"

#include "ui/design/theme/appearance.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/painted/dotview.h"
#include "ui/design/labels/spacedtext.h"
#include "ui/design/containers/quorlinsettings.h"

#include <QHBoxLayout>
#include <QLayout>

namespace quorlin::ui::settings {

void clearRows(design::QuorlinSettingsSection &section)
{
    QLayout *rows = section.card()->layout();
    while (QLayoutItem *item = rows->takeAt(0)) {
        if (QWidget *row = item->widget()) {
            // deleteLater leaves the row a child of the card until control returns to the event
            // loop, so it is hidden at once to keep it from showing among new rows.
            row->hide();
            row->deleteLater();
        }
        // takeAt gives up ownership of the item, and deleting an item does not delete its widget.
        delete item;
    }
}

design::DotView *statusDot(std::function<QColor()> color)
{
    return new design::DotView(std::move(color), 7);
}

QWidget *settingsLine(const QList<QWidget *> &widgets, int spacing, QWidget *parent)
{
    auto *line = new QWidget(parent);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    for (QWidget *widget : widgets) {
        if (widget)
            row->addWidget(widget, 0, Qt::AlignVCenter);
        else
            row->addStretch(1);
    }
    return line;
}

design::SpacedText *wrappedText(const QString &text, qreal points, std::function<QColor()> color, qreal lineHeight)
{
    auto *made = new design::SpacedText(text, design::designFont(points), lineHeight, std::move(color));
    // Repaints in the new scheme's colour; with made as the receiver, the connection ends when it
    // is destroyed.
    QObject::connect(&design::Appearance::shared(), &design::Appearance::schemeChanged, made,
            qOverload<>(&QWidget::update));
    return made;
}

QWidget *spanningRow(QWidget *content)
{
    content->setSizePolicy(QSizePolicy::Expanding, content->sizePolicy().verticalPolicy());
    return content;
}

} // namespace quorlin::ui::settings
