/*
 * Keeps a column of row widgets in step with a list of wikis and turns mouse events on those rows
 * into callbacks. The constructor and showWikis() both fill m_rows and then call placeRows(),
 * which adjusts the separators and lays out the column. The row at an index belongs to the wiki at
 * the same index of m_wikis, and eventFilter() relies on that to find the page behind an event.
 */
#include "ui/wiki/wikirowscard.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/painted/quorlinhairline.h"
#include "ui/design/theme/themedwidgets.h"
#include "ui/wiki/wikicolumnplacement.h"
#include "ui/wiki/wikimenus.h"
#include "ui/wiki/wikirowview.h"

#include <QContextMenuEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <optional>

namespace quorlin::ui::wiki {

using design::AppTheme;
using quorlin::wiki::WikiMenuItem;

WikiRowsCard::WikiRowsCard(const QList<storage::Wiki> &wikis, bool showsFolder, Rows rows,
                           Callbacks callbacks, QWidget *parent)
    : QWidget(parent), m_wikis(wikis), m_showsFolder(showsFolder), m_inputs(std::move(rows)),
      m_callbacks(std::move(callbacks))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const storage::Wiki &wiki : m_wikis)
        m_rows.append(makeRow(wiki));
    placeRows();
    design::followTheme(this);
}

WikiRowView *WikiRowsCard::makeRow(const storage::Wiki &wiki)
{
    // A wiki without an entry in relatedCounts gets the count 0.
    auto *row = new WikiRowView(wiki, m_inputs.relatedCounts.value(wiki.id, 0), m_showsFolder,
                                m_inputs.attentionIds.contains(wiki.id));
    row->setCursor(Qt::PointingHandCursor);
    // Lets the card handle the row's clicks and context menu in eventFilter().
    row->installEventFilter(this);
    return row;
}

void WikiRowsCard::placeRows()
{
    // One separator fewer than rows; the lower bound of 0 keeps an empty card from asking for -1.
    while (m_separators.size() < qMax<qsizetype>(m_rows.size() - 1, 0))
        // Above every row but the first, indented past the icon tile.
        m_separators.append(new design::QuorlinHairline(Qt::Horizontal, 0, QMargins(60, 0, 0, 0)));
    while (m_separators.size() > qMax<qsizetype>(m_rows.size() - 1, 0))
        retireWikiWidget(m_separators.takeLast());
    QList<WikiColumnItem> items;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        // Three rows become row, separator, row, separator, row.
        if (i > 0)
            items.append(m_separators.at(i - 1));
        items.append(m_rows.at(i));
    }
    placeInWikiColumn(static_cast<QBoxLayout *>(layout()), items, false);
}

void WikiRowsCard::showWikis(const QList<storage::Wiki> &wikis, bool showsFolder, Rows rows,
                             const QSet<QString> &changed)
{
    // Compared before m_showsFolder is overwritten below.
    const bool everyRowChanged = showsFolder != m_showsFolder;
    // Old rows are looked up by id, which has to happen while m_wikis still matches m_rows.
    QHash<QString, WikiRowView *> shown;
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        shown.insert(m_wikis.at(i).id, m_rows.at(i));
    m_wikis = wikis;
    m_showsFolder = showsFolder;
    m_inputs = std::move(rows);
    m_rows.clear();
    for (const storage::Wiki &wiki : m_wikis) {
        // take() also removes the entry, so what remains in shown afterwards are pages that left
        // the list. Going from A, B, C to C, A, D with A changed reuses C, rebuilds A, creates D
        // and retires B.
        WikiRowView *row = shown.take(wiki.id);
        if (row && (everyRowChanged || changed.contains(wiki.id))) {
            retireWikiWidget(row);
            row = nullptr;
        }
        m_rows.append(row ? row : makeRow(wiki));
    }
    for (WikiRowView *gone : std::as_const(shown))
        retireWikiWidget(gone);
    placeRows();
}

bool WikiRowsCard::eventFilter(QObject *watched, QEvent *event)
{
    // An object that is not a row casts to null, gives index -1 and goes to the base class.
    const qsizetype index = m_rows.indexOf(qobject_cast<WikiRowView *>(watched));
    if (index < 0)
        return QWidget::eventFilter(watched, event);
    // A copy, because the callback may replace m_wikis while it is still using the page.
    const storage::Wiki wiki = m_wikis.at(index);
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
        && m_rows.at(index)->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint())) {
        if (m_callbacks.open)
            m_callbacks.open(wiki);
        return true;
    }
    if (event->type() == QEvent::ContextMenu) {
        QMenu menu(this);
        // The chosen item runs after the menu closes: it may rebuild the page and this card.
        std::optional<WikiMenuItem> chosen;
        populateWikiMenu(&menu, quorlin::wiki::rowMenuItems(wiki, m_inputs.folders),
                         [&chosen](const WikiMenuItem &item) { chosen = item; });
        QPointer<WikiRowsCard> self(this);
        menu.exec(static_cast<QContextMenuEvent *>(event)->globalPos());
        // Dismissing the menu leaves chosen empty, and nothing is called.
        if (self && chosen && m_callbacks.menu)
            m_callbacks.menu(*chosen, wiki);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void WikiRowsCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AppTheme::hairline.current(), 1));
    painter.setBrush(AppTheme::surface.current());
    // The one-unit pen is centred on the outline, so the half-unit inset keeps the stroke inside:
    // at width 100 the outline runs from 0.5 to 99.5 and the stroke from 0 to 100.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

} // namespace quorlin::ui::wiki
