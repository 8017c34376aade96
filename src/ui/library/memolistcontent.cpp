/*
 * Turns the loaded memos, the filter state and the wiki matches into the flat list of entries a
 * view shows, or into a mode that stands for an empty screen. memoListContent filters the memos
 * first, builds the folder tree if the state asks for one, settles the mode, and then appends rows
 * through an EntrySink that enforces the entry limit. Entries point into lists held by the same
 * content, so they must not outlive those rows. Depth and order alone express nesting, and
 * sectionEnd relies on that.
 */
#include "ui/library/memolistcontent.h"

#include "storage/notefolders.h"
#include "ui/library/libraryselection.h"

namespace quorlin::ui::library {

using storage::PackedSource;
using workspace::LibraryItem;

QString MemoListEntry::selectionKey() const
{
    switch (kind) {
    case Kind::memo:
        return LibrarySelection::memoKey(memo->id);
    case Kind::folder:
        return LibrarySelection::folderKey(path);
    // Rows that cannot be picked, such as the chat row and headers, have an empty key, which
    // selectionKeys() skips.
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

// Returns the index just past a folder's rows, found by scanning for the next entry that is not
// deeper. With a folder of depth 0 at index 2, depth 1 at 3 and 4, and depth 0 at 5, the result is
// 5. Other kinds of row, and an index out of range, give index + 1.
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

// Appends entries up to a limit and counts those past it.
class EntrySink {
public:
    EntrySink(MemoListContent &content, qsizetype limit) : m_content(content), m_limit(limit) {}
    bool full() const { return m_content.entries.size() >= m_limit; }
    void omit(qsizetype count) { m_content.omittedEntries += count; }
    void append(const MemoListEntry &entry)
    {
        if (full())
            ++m_content.omittedEntries;
        else
            m_content.entries.append(entry);
    }

private:
    MemoListContent &m_content;
    qsizetype m_limit;
};

MemoListEntry memoEntry(const PackedSource *shared, int depth, const LibraryState &state,
                        bool folderView)
{
    MemoListEntry entry;
    entry.kind = MemoListEntry::Kind::memo;
    entry.memo = shared;
    entry.depth = depth;
    // Only an exact match hides the label: with folder "a" as the item in a flat list, a memo in
    // "a/b" still gets one.
    const std::optional<QString> folder = shared->folder();
    // The folder view already says where a memo lies, and so does the folder item itself.
    const bool sameFolder = state.item.kind == LibraryItem::Kind::folder && folder
                            && *folder == state.item.path;
    if (folder && !folderView && !sameFolder)
        entry.folderLabel = storage::NoteFolders::leafName(*folder);
    return entry;
}

void appendMemos(const QList<const PackedSource *> &memos, int depth, const LibraryState &state,
                 bool folderView, EntrySink &sink)
{
    for (qsizetype i = 0; i < memos.size(); ++i) {
        // Counts the whole remainder in one step instead of building entries that would be
        // dropped. With room for 3 of 10 memos, i is 3 here and 7 are omitted.
        if (sink.full()) {
            sink.omit(memos.size() - i);
            return;
        }
        sink.append(memoEntry(memos.at(i), depth, state, folderView));
    }
}

// Appends a folder row and, when it is expanded, its subfolders, then its memos, one level deeper.
// The recursion goes on after the sink is full, so visibleFolderPaths stays complete while the
// rows are merely counted as omitted.
void appendFolder(const PackedMemoFolderNode &node, int depth, const LibraryState &state,
                  const QSet<QString> &expanded, MemoListContent &content, EntrySink &sink)
{
    MemoListEntry entry;
    entry.kind = MemoListEntry::Kind::folder;
    entry.path = node.path;
    entry.count = node.count;
    entry.depth = depth;
    entry.expanded = expanded.contains(node.path);
    // The count also stands for memos not read yet.
    entry.hasChildren = !node.children.isEmpty() || !node.memos.isEmpty() || node.count > 0;
    sink.append(entry);
    content.visibleFolderPaths.append(node.path);
    if (!entry.expanded) {
        // Collapsed folders still count for "전체 선택"; their contents are not listed.
        QList<const PackedMemoFolderNode *> stack;
        for (const PackedMemoFolderNode &child : node.children)
            stack.append(&child);
        // Walks the hidden descendants depth first, parents before children. Prepending the
        // children in reverse keeps their order: for A holding B and C, with D in B, the paths
        // come out as A, B, D, C.
        while (!stack.isEmpty()) {
            const PackedMemoFolderNode *next = stack.takeFirst();
            content.visibleFolderPaths.append(next->path);
            for (qsizetype i = next->children.size() - 1; i >= 0; --i)
                stack.prepend(&next->children.at(i));
        }
        return;
    }
    for (const PackedMemoFolderNode &child : node.children)
        appendFolder(child, depth + 1, state, expanded, content, sink);
    appendMemos(node.memos, depth + 1, state, true, sink);
    // A folder whose count is above 0 but whose memos are not loaded gets no hint, as it is not
    // known to be empty.
    if (!entry.hasChildren) {
        MemoListEntry hint;
        hint.kind = MemoListEntry::Kind::emptyFolderHint;
        hint.depth = depth + 1;
        hint.path = node.path;
        sink.append(hint);
    }
}

} // namespace

MemoListContent memoListContent(const QList<PackedSource> &sources, const LibraryState &state,
                                const QList<search::WikiSearchResult> &wikiMatches,
                                bool isSemanticSearching, const QStringList &folders,
                                const QSet<QString> &expanded, qsizetype entryLimit,
                                const QHash<QString, int> *storedCounts)
{
    MemoListContent content;
    EntrySink sink(content, entryLimit);
    content.searching = !state.appliedSearch.isEmpty();
    content.folderView = showsFolderTree(state);
    // Depends on the loaded memos alone, so it comes before any search or filter is considered.
    if (sources.isEmpty()) {
        content.mode = MemoListContent::Mode::firstRun;
        return content;
    }
    // The lists and the entries point into the content's own share of the rows.
    content.memos = sources;
    content.wikis = wikiMatches;
    content.visible = visibleMemos(std::as_const(content).memos, state);
    const PackedVisibleMemos &visible = content.visible;
    std::optional<PackedFolderTree> tree;
    if (content.folderView)
        tree = folderTree(visible, state, folders, storedCounts);

    // Which memos the list holds: in the folder view those of the tree, else the visible lists.
    const bool anyMemo = !visible.memos.isEmpty() || !visible.semanticMemos.isEmpty();
    // With no memo to show, wiki matches or folder nodes can still justify a list: an empty folder
    // has to appear in the tree. During a search the nodes do not count, and a running semantic
    // search shows as searching until it ends or a wiki page matches.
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
    // The 2 covers the chat row and the section header. Folder rows and hints are not counted; the
    // list grows for them if needed.
    content.entries.reserve(std::min(entryLimit, visible.memos.size() + visible.semanticMemos.size()
                                                     + wikiMatches.size() + 2));

    if (content.searching) {
        MemoListEntry chat;
        chat.kind = MemoListEntry::Kind::chatRow;
        sink.append(chat);
        // The entries keep the address of each element, so the loop runs over content's own list
        // and not the parameter. as_const prevents the loop from detaching, which would copy the
        // shared rows.
        for (const search::WikiSearchResult &wiki : std::as_const(content).wikis) {
            MemoListEntry entry;
            entry.kind = MemoListEntry::Kind::wikiMatch;
            entry.wiki = &wiki;
            sink.append(entry);
        }
        // Direct matches precede the semantic ones, and all rows share one limit. With a limit of
        // 5, one wiki match and 10 memos, the list holds the chat row, the wiki row and 3 memos,
        // with 7 omitted.
        appendMemos(visible.memos, 0, state, false, sink);
        if (!visible.semanticMemos.isEmpty()) {
            MemoListEntry header;
            header.kind = MemoListEntry::Kind::sectionHeader;
            header.title = QStringLiteral("뜻이 가까운 메모");
            header.count = int(visible.semanticMemos.size());
            sink.append(header);
            appendMemos(visible.semanticMemos, 0, state, false, sink);
        }
        return content;
    }
    if (!tree) {
        // Inbox: the memos outside every folder, flat.
        appendMemos(visible.memos, 0, state, false, sink);
        return content;
    }
    for (const PackedMemoFolderNode &node : tree->nodes)
        appendFolder(node, 0, state, expanded, content, sink);
    // Memos outside the tree's folders follow all folder rows, at the top level.
    appendMemos(tree->looseMemos, 0, state, true, sink);
    return content;
}

} // namespace quorlin::ui::library
