#include "ui/library/memolistentries.h"

namespace quorlin::ui::library {

QString MemoListRow::key() const
{
    switch (entry.kind) {
    case MemoListEntry::Kind::chatRow:
        return QStringLiteral("chat");
    case MemoListEntry::Kind::wikiMatch:
        return QStringLiteral("w:") + entry.wiki.wiki.id;
    case MemoListEntry::Kind::sectionHeader:
        return QStringLiteral("h:") + entry.title;
    case MemoListEntry::Kind::folder:
        return QStringLiteral("f:") + entry.path;
    case MemoListEntry::Kind::memo:
        return QStringLiteral("m:") + entry.memo.id;
    case MemoListEntry::Kind::emptyFolderHint:
        return QStringLiteral("e:") + entry.path + u':' + QString::number(entry.depth);
    }
    return {};
}

bool MemoListRow::operator==(const MemoListRow &other) const
{
    const MemoListEntry &a = entry;
    const MemoListEntry &b = other.entry;
    return a.kind == b.kind && a.depth == b.depth && a.memo == b.memo
           && a.folderLabel == b.folderLabel && a.wiki.wiki == b.wiki.wiki
           && a.title == b.title && a.count == b.count && a.path == b.path
           && a.expanded == b.expanded && a.hasChildren == b.hasChildren
           && selecting == other.selecting && checked == other.checked
           && wikiTitles == other.wikiTitles && search == other.search;
}

QVariant MemoListEntries::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)
        || role != Qt::DisplayRole)
        return {};
    return m_rows.at(index.row()).key();
}

void MemoListEntries::setRows(const QList<MemoListRow> &rows)
{
    setRowsDiffed(rows, [](const MemoListRow &row) { return row.key(); });
}

void MemoListEntries::resetRows(const QList<MemoListRow> &rows)
{
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

} // namespace quorlin::ui::library
