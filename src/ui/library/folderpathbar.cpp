/*
 * Lays out a folder path as a row of clickable ancestors ending in the current folder's name.
 * Everything is built once in the constructor: each crumb holds its own target item and hands it
 * to the navigate callback when clicked.
 */
#include "ui/library/folderpathbar.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/behaviour/fadeprogress.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/painted/symbolview.h"
#include "ui/design/theme/themedwidgets.h"
#include "ui/library/pathcrumb.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace quorlin::ui::library {

using design::AppTheme;

FolderPathBar::FolderPathBar(const QString &path, Navigate navigate, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 2);
    row->setSpacing(4);
    const auto addCrumb = [&](const QString &name, const workspace::LibraryItem &item) {
        auto *crumb = new PathCrumb(name);
        // navigate and item are captured by value because clicks arrive after the constructor's
        // locals are gone.
        connect(crumb, &QAbstractButton::clicked, this, [navigate, item] {
            if (navigate)
                navigate(item);
        });
        m_crumbs.append(crumb);
        row->addWidget(crumb);
    };
    addCrumb(QStringLiteral("전체 메모"), workspace::LibraryItem::all());
    // Skipping empty parts keeps a leading, trailing or doubled slash from making a nameless
    // crumb. An empty path leaves just the first crumb, and m_current stays null.
    const QStringList components = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < components.size(); ++i) {
        row->addWidget(new design::SymbolView(QStringLiteral("chevron.right"), 10, AppTheme::textTertiary));
        ++m_chevrons;
        if (i + 1 == components.size()) {
            m_current = new design::PaddedLabel(components.at(i),
                                                design::PaddedLabel::oneLine(12.5, AppTheme::labelWeight, AppTheme::textSecondary));
            row->addWidget(m_current);
        } else {
            // The target is the path up to this component: for "a/b/c", crumb a opens "a", crumb b
            // opens "a/b", and c becomes the label.
            addCrumb(components.at(i),
                     workspace::LibraryItem::folder(components.mid(0, i + 1).join(QLatin1Char('/'))));
        }
    }
    // Takes up the spare width so the crumbs stay together at the left.
    row->addStretch(1);
}

} // namespace quorlin::ui::library
