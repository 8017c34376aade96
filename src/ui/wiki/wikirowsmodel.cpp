/*
 * Keeps one flat list of rows for the views and turns each new page list into single removals,
 * moves, inserts and data changes. setPages() first builds the target rows, drops what is not
 * among them, then walks the target from the top until m_rows equals it. Structural changes to
 * m_rows run between their begin and end calls, which lets attached views and persistent indexes
 * follow the rows.
 */
#include "ui/wiki/wikirowsmodel.h"

#include "platform/threading.h"

namespace quorlin::ui::wiki {

WikiRowsModel::WikiRowsModel(QObject *parent) : QAbstractListModel(parent)
{
    Q_ASSERT(isGuiThread());
}

int WikiRowsModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is itself a row and has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant WikiRowsModel::data(const QModelIndex &index, int role) const
{
    // An index from another model, out of range or with a parent yields an empty QVariant, so the
    // at() below stays in bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return row.wiki.title;
    case IdRole:
        return row.wiki.id;
    case RelatedCountRole:
        return row.relatedCount;
    case NeedsAttentionRole:
        return row.needsAttention;
    case FolderRole:
        return row.wiki.folder.value_or(QString());
    default:
        return {};
    }
}

QHash<int, QByteArray> WikiRowsModel::roleNames() const
{
    // Starts from the base names so that the built-in roles, among them the one data() answers
    // with the title, keep theirs.
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(IdRole, "wikiId");
    names.insert(RelatedCountRole, "relatedCount");
    names.insert(NeedsAttentionRole, "needsAttention");
    names.insert(FolderRole, "folder");
    return names;
}

int WikiRowsModel::rowOf(const QString &wikiId) const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).wiki.id == wikiId)
            return int(i);
    }
    return -1;
}

void WikiRowsModel::setPages(const QList<storage::Wiki> &pages, const QHash<QString, int> &relatedCounts,
                             const QSet<QString> &attentionIds)
{
    Q_ASSERT(isGuiThread());
    QList<Row> next;
    next.reserve(pages.size());
    QSet<QString> nextIds;
    for (const storage::Wiki &wiki : pages) {
        next.append({wiki, relatedCounts.value(wiki.id), attentionIds.contains(wiki.id)});
        nextIds.insert(wiki.id);
    }

    // 1. Rows whose page is no longer shown go, each run of neighbours in one removal.
    for (int end = int(m_rows.size()) - 1; end >= 0;) {
        // Walking from the end keeps the row numbers still to be visited unchanged by a removal.
        // With rows A B C D and new pages C A E, D goes, then B, leaving A C.
        if (nextIds.contains(m_rows.at(end).wiki.id)) {
            --end;
            continue;
        }
        int first = end;
        while (first > 0 && !nextIds.contains(m_rows.at(first - 1).wiki.id))
            --first;
        beginRemoveRows({}, first, end);
        m_rows.remove(first, end - first + 1);
        endRemoveRows();
        end = first - 1;
    }

    // 2. In the new order: a row already in place stays, one further down moves up, a new page
    //    is inserted; a row whose data changed reports itself.
    for (int i = 0; i < next.size(); ++i) {
        // Rows before i already match next, so the search starts at i. Continuing with A C: C
        // moves from 1 to 0, A is then in place at 1, and E is not found and is inserted at 2.
        const QString &id = next.at(i).wiki.id;
        int at = -1;
        for (int j = i; j < m_rows.size(); ++j) {
            if (m_rows.at(j).wiki.id == id) {
                at = j;
                break;
            }
        }
        if (at < 0) {
            beginInsertRows({}, i, i);
            m_rows.insert(i, next.at(i));
            endInsertRows();
            continue;
        }
        if (at != i) {
            // at is greater than i here, so this is a move upwards and i is the final row; Qt
            // rejects a move onto its own place.
            beginMoveRows({}, at, at, {}, i);
            m_rows.move(at, i);
            endMoveRows();
        }
        // Checked after the move, so a row that moved and also changed reports both.
        if (!(m_rows.at(i) == next.at(i))) {
            m_rows[i] = next.at(i);
            Q_EMIT dataChanged(index(i), index(i));
        }
    }
    Q_ASSERT(m_rows == next);
}

} // namespace quorlin::ui::wiki
