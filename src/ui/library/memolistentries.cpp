#include "ui/library/memolistentries.h"

namespace quorlin::ui::library {

QString MemoListRow::key() const
{
    switch (entry.kind) {
    case MemoListEntry::Kind::chatRow:
        return QStringLiteral("chat");
    case MemoListEntry::Kind::wikiMatch:
        return QStringLiteral("w:") + entry.wiki->wiki.id;
    case MemoListEntry::Kind::sectionHeader:
        return QStringLiteral("h:") + entry.title;
    case MemoListEntry::Kind::folder:
        return QStringLiteral("f:") + entry.path;
    case MemoListEntry::Kind::memo:
        // The id itself, shared rather than built: a diff of 100 000 rows asks for every key
        // several times. Ids hold no ':' and no id is "chat", so they meet no other key (and a
        // list with a repeated key is replaced whole).
        return entry.memo->id;
    case MemoListEntry::Kind::emptyFolderHint:
        return QStringLiteral("e:") + entry.path + u':' + QString::number(entry.depth);
    }
    return {};
}

bool MemoListRow::operator==(const MemoListRow &other) const
{
    const MemoListEntry &a = entry;
    const MemoListEntry &b = other.entry;
    // The memo as it is now against the memo as the row shows it: a changed memo is a new row.
    const auto same = [](const auto *x, const auto *y) { return x == y || (x && y && *x == *y); };
    const auto sameWiki = [](const search::WikiSearchResult *x, const search::WikiSearchResult *y) {
        return x == y || (x && y && x->wiki == y->wiki);
    };
    return a.kind == b.kind && a.depth == b.depth && same(a.memo, b.memo)
           && a.folderLabel == b.folderLabel && sameWiki(a.wiki, b.wiki)
           && a.title == b.title && a.count == b.count && a.path == b.path
           && a.expanded == b.expanded && a.hasChildren == b.hasChildren
           && selecting == other.selecting && checked == other.checked
           && wikiTitles == other.wikiTitles && search == other.search && bodyHead == other.bodyHead;
}

QVariant MemoListEntries::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)
        || role != Qt::DisplayRole)
        return {};
    return m_rows.at(index.row()).key();
}

void MemoListEntries::setRows(const QList<MemoListRow> &rows, const MemoListContent &content)
{
    // The diff compares the rows held (pointing into m_memos) with the new ones (into content's
    // lists), so both stay alive until it is done.
    setRowsDiffed(rows, [](const MemoListRow &row) { return row.key(); });
    // The rows kept as they were still point into the old lists: they take the new, equal ones.
    m_rows = rows;
    m_memos = content.memos;
    m_wikis = content.wikis;
}

void MemoListEntries::resetRows(const QList<MemoListRow> &rows, const MemoListContent &content)
{
    beginResetModel();
    m_rows = rows;
    m_memos = content.memos;
    m_wikis = content.wikis;
    endResetModel();
}

} // namespace quorlin::ui::library
