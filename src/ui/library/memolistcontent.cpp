#include "ui/library/memolistcontent.h"

#include "storage/notefolders.h"
#include "ui/library/libraryselection.h"

namespace quorlin::ui::library {

using storage::Source;
using workspace::LibraryItem;

QString MemoListEntry::selectionKey() const
{
    switch (kind) {
    case Kind::memo:
        return LibrarySelection::memoKey(memo->id);
    case Kind::folder:
        return LibrarySelection::folderKey(path);
    default:
        return {};
    }
}

QStringList MemoListContent::selectionKeys() const
{
    QStringList keys;
    for (const MemoListEntry &entry : entries) {
        const QString key = entry.selectionKey();
        if (!key.isEmpty())
            keys.append(key);
    }
    return keys;
}

int MemoListContent::sectionEnd(int index) const
{
    if (index < 0 || index >= entries.size() || entries.at(index).kind != MemoListEntry::Kind::folder)
        return index + 1;
    const int depth = entries.at(index).depth;
    int end = index + 1;
    while (end < entries.size() && entries.at(end).depth > depth)
        ++end;
    return end;
}

namespace {

// Where the filtered lists' copies of the memos lie in the content's own list, so the entries
// point at the shared rows and the copies go with the refresh.
class MemoPositions {
public:
    explicit MemoPositions(const QList<Source> &memos) : m_memos(memos)
    {
        m_positions.reserve(memos.size());
        for (qsizetype i = 0; i < memos.size(); ++i)
            m_positions.insert(memos.at(i).id, i);
    }
    const Source *of(const Source &copy) const { return &m_memos.at(m_positions.value(copy.id)); }

private:
    const QList<Source> &m_memos;
    QHash<QString, qsizetype> m_positions;
};

MemoListEntry memoEntry(const Source &copy, const MemoPositions &positions, int depth,
                        const LibraryState &state, bool folderView)
{
    MemoListEntry entry;
    entry.kind = MemoListEntry::Kind::memo;
    entry.memo = positions.of(copy);
    entry.depth = depth;
    const Source &memo = *entry.memo;
    // The folder view already says where a memo lies, and so does the folder item itself.
    const bool sameFolder = state.item.kind == LibraryItem::Kind::folder && memo.folder
                            && *memo.folder == state.item.path;
    if (memo.folder && !folderView && !sameFolder)
        entry.folderLabel = storage::NoteFolders::leafName(*memo.folder);
    return entry;
}

void appendFolder(const MemoFolderNode &node, const MemoPositions &positions, int depth,
                  const LibraryState &state, const QSet<QString> &expanded,
                  MemoListContent &content)
{
    MemoListEntry entry;
    entry.kind = MemoListEntry::Kind::folder;
    entry.path = node.path;
    entry.count = node.count;
    entry.depth = depth;
    entry.expanded = expanded.contains(node.path);
    entry.hasChildren = !node.children.isEmpty() || !node.memos.isEmpty();
    content.entries.append(entry);
    content.visibleFolderPaths.append(node.path);
    if (!entry.expanded) {
        // Collapsed folders still count for "전체 선택"; their contents are not listed.
        QList<const MemoFolderNode *> stack;
        for (const MemoFolderNode &child : node.children)
            stack.append(&child);
        while (!stack.isEmpty()) {
            const MemoFolderNode *next = stack.takeFirst();
            content.visibleFolderPaths.append(next->path);
            for (qsizetype i = next->children.size() - 1; i >= 0; --i)
                stack.prepend(&next->children.at(i));
        }
        return;
    }
    for (const MemoFolderNode &child : node.children)
        appendFolder(child, positions, depth + 1, state, expanded, content);
    for (const Source &memo : node.memos)
        content.entries.append(memoEntry(memo, positions, depth + 1, state, true));
    if (!entry.hasChildren) {
        MemoListEntry hint;
        hint.kind = MemoListEntry::Kind::emptyFolderHint;
        hint.depth = depth + 1;
        hint.path = node.path;
        content.entries.append(hint);
    }
}

} // namespace

MemoListContent memoListContent(const QList<Source> &sources, const LibraryState &state,
                                const QList<search::WikiSearchResult> &wikiMatches,
                                bool isSemanticSearching, const QStringList &folders,
                                const QSet<QString> &expanded)
{
    MemoListContent content;
    content.searching = !state.appliedSearch.isEmpty();
    content.folderView = showsFolderTree(state);
    if (sources.isEmpty()) {
        content.mode = MemoListContent::Mode::firstRun;
        return content;
    }
    content.memos = sources;
    content.wikis = wikiMatches;
    const MemoPositions positions(std::as_const(content).memos);
    const VisibleMemos visible = visibleMemos(sources, state);
    content.visibleMemoIDs = visible.ids();
    std::optional<FolderTree> tree;
    if (content.folderView)
        tree = folderTree(visible, state, folders);

    // Which memos the list holds: in the folder view those of the tree, else the visible lists.
    const bool anyMemo = !visible.memos.isEmpty() || !visible.semanticMemos.isEmpty();
    if (!anyMemo) {
        if (wikiMatches.isEmpty() && content.searching && isSemanticSearching) {
            content.mode = MemoListContent::Mode::searching;
            return content;
        }
        const bool noNodes = !tree || tree->nodes.isEmpty();
        if (wikiMatches.isEmpty()
            && (content.searching || state.item.kind == LibraryItem::Kind::inbox || noNodes)) {
            content.mode = MemoListContent::Mode::noResult;
            return content;
        }
    }
    content.mode = MemoListContent::Mode::list;

    if (content.searching) {
        MemoListEntry chat;
        chat.kind = MemoListEntry::Kind::chatRow;
        content.entries.append(chat);
        for (const search::WikiSearchResult &wiki : std::as_const(content).wikis) {
            MemoListEntry entry;
            entry.kind = MemoListEntry::Kind::wikiMatch;
            entry.wiki = &wiki;
            content.entries.append(entry);
        }
        for (const Source &memo : visible.memos)
            content.entries.append(memoEntry(memo, positions, 0, state, false));
        if (!visible.semanticMemos.isEmpty()) {
            MemoListEntry header;
            header.kind = MemoListEntry::Kind::sectionHeader;
            header.title = QStringLiteral("뜻이 가까운 메모");
            header.count = int(visible.semanticMemos.size());
            content.entries.append(header);
            for (const Source &memo : visible.semanticMemos)
                content.entries.append(memoEntry(memo, positions, 0, state, false));
        }
        return content;
    }
    if (!tree) {
        // Inbox: the memos outside every folder, flat.
        for (const Source &memo : visible.memos)
            content.entries.append(memoEntry(memo, positions, 0, state, false));
        return content;
    }
    for (const MemoFolderNode &node : tree->nodes)
        appendFolder(node, positions, 0, state, expanded, content);
    for (const Source &memo : tree->looseMemos)
        content.entries.append(memoEntry(memo, positions, 0, state, true));
    return content;
}

} // namespace quorlin::ui::library
