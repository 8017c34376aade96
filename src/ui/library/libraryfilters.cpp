/*
 * Works out which memos the library shows and how they fall into folders. visibleMemos() narrows
 * the sources by item, date, wiki state and kind, then sorts them or splits them into text and
 * semantic matches; folderTree() groups that result into nested nodes. Templates do the work for
 * whole and packed rows alike, with small overloads where the two differ. The visible lists and
 * the tree point into the caller's source list, which must stay alive and unchanged while they are
 * used; the selected memos are copies.
 */
#include "ui/library/libraryfilters.h"

#include "platform/enumnames.h"
#include "platform/naturalorder.h"
#include "storage/notefolders.h"

#include <algorithm>

namespace quorlin::ui::library {

using storage::PackedSource;
using storage::Source;
using storage::SourceType;
using workspace::LibraryItem;

namespace {

// The names kindFilterName() looks up. A new kind needs an entry here, in allKindFilters(), in the
// label switch and in kindMatchesRow().
constexpr platform::EnumName<KindFilter> kindNames[] = {
    {KindFilter::all, QLatin1String("all")},
    {KindFilter::note, QLatin1String("note")},
    {KindFilter::captured, QLatin1String("captured")},
    {KindFilter::image, QLatin1String("image")},
    {KindFilter::document, QLatin1String("document")},
    {KindFilter::voice, QLatin1String("voice")},
};

// The fields the filters read, from whole rows and packed ones alike.
const std::optional<QString> &filteredFolder(const Source &memo)
{
    return memo.folder;
}

std::optional<QString> filteredFolder(const PackedSource &memo)
{
    return memo.folder();
}

const QDateTime &filteredCapturedAt(const Source &memo)
{
    return memo.capturedAt;
}

const QDateTime &filteredCapturedAt(const PackedSource &memo)
{
    return memo.capturedAt();
}

Source unpackedMemo(const Source &memo)
{
    return memo;
}

Source unpackedMemo(const PackedSource &memo)
{
    return memo.source();
}

// Imported images are stored as files and told apart by the application field alone: it must be
// exactly "Image", in that case. An absent field means no image.
template <typename Row>
bool isImportedImage(const Row &memo)
{
    return memo.application && *memo.application == QLatin1String("Image");
}

// Image and document divide the file type between them, so a file matches exactly one of the two.
// A file with application "Image" passes image and fails document; with the field absent it is the
// other way round.
template <typename Row>
bool kindMatchesRow(KindFilter filter, const Row &memo)
{
    switch (filter) {
    case KindFilter::all:
        return true;
    case KindFilter::note:
        return memo.type == SourceType::note;
    case KindFilter::captured:
        return memo.type == SourceType::selectedText;
    case KindFilter::image:
        return memo.type == SourceType::screenshot
            || (memo.type == SourceType::file && isImportedImage(memo));
    case KindFilter::document:
        return memo.type == SourceType::file && !isImportedImage(memo);
    case KindFilter::voice:
        return memo.type == SourceType::voice;
    }
    return true;
}

// A packed row is not searched here: the ids in the state decide, so they must have been filled
// for the applied search, or the memo counts as no text match.
bool matchesText(const PackedSource &memo, const LibraryState &state)
{
    return state.textMatchIDs.contains(memo.id);
}

bool matchesText(const Source &memo, const LibraryState &state)
{
    // A row loaded without its bodies cannot be searched, so the ids found beforehand decide.
    if (memo.bodiesOmitted)
        return state.textMatchIDs.contains(memo.id);
    const QString &query = state.appliedSearch;
    const std::optional<QString> *fields[] = {
        &memo.title,     &memo.content,  &memo.summary,     &memo.ocrText,
        &memo.transcript, &memo.userNote, &memo.windowTitle, &memo.application,
    };
    // One field holding the query is enough, and absent fields are skipped. An empty query would
    // match each present field; visibleRows() returns before it gets here with one.
    return std::any_of(std::begin(fields), std::end(fields), [&](const auto *field) {
        return field->has_value() && (*field)->contains(query, Qt::CaseInsensitive);
    });
}

// Being linked means having a key in the membership hash; the list stored under it is not looked
// at.
bool wikiKeeps(WikiFilter filter, const QHash<QString, QStringList> &membership,
               const QString &id)
{
    switch (filter) {
    case WikiFilter::all:
        return true;
    case WikiFilter::unlinked:
        return !membership.contains(id);
    case WikiFilter::linked:
        return membership.contains(id);
    }
    return true;
}

// The memos of sources that pass the item, date, wiki and kind tests, in order.
template <typename Row>
QList<const Row *> keptMemos(const QList<Row> &sources, const LibraryState &state)
{
    const LibraryItem item = effectiveItem(state.item);
    QList<const Row *> kept;
    kept.reserve(sources.size());
    for (const Row &memo : sources) {
        // The tests run left to right and stop at the first failure. Without a date filter the
        // capture time is not read at all.
        if (itemKeeps(item, filteredFolder(memo))
            && (!state.dateFilter || state.dateFilter->contains(filteredCapturedAt(memo), state.timeZone))
            && wikiKeeps(state.wikiFilter, state.wikiMembership, memo.id)
            && kindMatches(state.kindFilter, memo))
            kept.append(&memo);
    }
    return kept;
}

// A folder item with an empty path also starts at the top level, like the items that are no
// folder.
bool isTopLevelRoot(const LibraryItem &item)
{
    return item.kind != LibraryItem::Kind::folder || item.path.isEmpty();
}

// The group key of a memo's folder. QHash does not tell the null string from the empty one,
// and "" is a folder while absent is none, so a present folder gets a "/" in front.
QString groupKey(const std::optional<QString> &folder)
{
    // "a/b" becomes "/a/b" and the empty name becomes "/", while an absent folder gives the null
    // string, so no present folder can share its key.
    return folder ? u'/' + *folder : QString();
}

// What buildNodes() reads. Counts are keyed by plain path and include subfolders, groups hold just
// a folder's own memos, and children lists the direct subfolders under their parent's path.
template <typename Row>
struct TreeInput {
    QHash<QString, int> counts;
    QHash<QString, QList<const Row *>> groups; // by groupKey
    QHash<QString, QStringList> children; // empty key: the top level
    bool dropEmpty = false;
};

// Builds the nodes below one parent by recursion, keeping the order in which the folders were
// listed.
template <typename Row>
QList<MemoFolderNodeOf<Row>> buildNodes(const TreeInput<Row> &input, const QString &parent)
{
    QList<MemoFolderNodeOf<Row>> nodes;
    for (const QString &child : input.children.value(parent)) {
        const int count = input.counts.value(child);
        // Leaving out a folder leaves out its whole subtree. That loses no memo, because counts
        // include subfolders: 0 here means nothing further down either.
        if (input.dropEmpty && count == 0)
            continue;
        nodes.append({child, count, buildNodes(input, child), input.groups.value(groupKey(child))});
    }
    return nodes;
}

} // namespace

const QList<KindFilter> &allKindFilters()
{
    static const QList<KindFilter> filters{KindFilter::all,   KindFilter::note,
                                           KindFilter::captured, KindFilter::image,
                                           KindFilter::document, KindFilter::voice};
    return filters;
}

// The order matters to callers: the filter bar matches its segments to this list by index. The
// reference stays valid, as the list is a static built on the first call.
const QList<WikiFilter> &allWikiFilters()
{
    static const QList<WikiFilter> filters{WikiFilter::all, WikiFilter::unlinked,
                                           WikiFilter::linked};
    return filters;
}

QString kindFilterName(KindFilter filter)
{
    return platform::enumName(kindNames, filter);
}

QString kindFilterLabel(KindFilter filter)
{
    switch (filter) {
    case KindFilter::all:
        return QStringLiteral("모든 종류");
    case KindFilter::note:
        return QStringLiteral("직접 쓴 메모");
    case KindFilter::captured:
        return QStringLiteral("인용글");
    case KindFilter::image:
        return QStringLiteral("이미지·스크린샷");
    case KindFilter::document:
        return QStringLiteral("문서·파일");
    case KindFilter::voice:
        return QStringLiteral("음성");
    }
    return QString();
}

QString wikiFilterLabel(WikiFilter filter)
{
    switch (filter) {
    case WikiFilter::all:
        return QStringLiteral("전체");
    case WikiFilter::unlinked:
        return QStringLiteral("위키에 없음");
    case WikiFilter::linked:
        return QStringLiteral("위키에 있음");
    }
    return QString();
}

bool kindMatches(KindFilter filter, const Source &memo)
{
    return kindMatchesRow(filter, memo);
}

bool kindMatches(KindFilter filter, const PackedSource &memo)
{
    return kindMatchesRow(filter, memo);
}

LibraryItem effectiveItem(const LibraryItem &item)
{
    // An unsafe folder path widens the item to all memos instead of matching none. An empty path
    // is left as it is.
    if (item.kind == LibraryItem::Kind::folder && !item.path.isEmpty()
        && !LibraryItem::isSafeFolderPath(item.path))
        return LibraryItem::all();
    return item;
}

// A folder item keeps its own memos and those of folders below it. For "work", the folder "work/a"
// passes since the character after the prefix is a slash, while "workshop" has an "s" there and
// fails.
bool itemKeeps(const LibraryItem &item, const std::optional<QString> &folder)
{
    // Today passes each memo, because no date is tested here; narrowing to a day is left to the
    // state's date filter. The inbox takes memos with no folder, and a present but empty name does
    // not count as none.
    switch (item.kind) {
    case LibraryItem::Kind::all:
    case LibraryItem::Kind::today:
        return true;
    case LibraryItem::Kind::inbox:
        return !folder.has_value();
    case LibraryItem::Kind::folder:
        return folder
            && (*folder == item.path
                || (folder->startsWith(item.path) && folder->size() > item.path.size()
                    && folder->at(item.path.size()) == u'/'));
    }
    return true;
}


// Ids in display order: text matches first, then semantic ones.
template <typename Row>
QStringList VisibleMemosOf<Row>::ids() const
{
    QStringList result;
    result.reserve(memos.size() + semanticMemos.size());
    for (const Row *memo : memos)
        result.append(memo->id);
    for (const Row *memo : semanticMemos)
        result.append(memo->id);
    return result;
}

// The member is defined here and not in the header, so each row type used elsewhere must be
// instantiated by name, or linking fails.
template struct VisibleMemosOf<Source>;
template struct VisibleMemosOf<PackedSource>;

namespace {

template <typename Row>
VisibleMemosOf<Row> visibleRows(const QList<Row> &sources, const LibraryState &state)
{
    QList<const Row *> kept = keptMemos(sources, state);
    VisibleMemosOf<Row> visible;
    // Without a search the chosen order applies and the semantic list stays empty.
    if (state.appliedSearch.isEmpty()) {
        sortMemos(kept, state.sortOrder);
        visible.memos = kept;
        return visible;
    }
    // Only the few semantic matches are looked up by id: a search that matches most of 100 000
    // memos must not hash them all on the GUI thread.
    const QSet<QString> semantic(state.semanticMatchIDs.cbegin(), state.semanticMatchIDs.cend());
    QHash<QString, const Row *> semanticOnly; // kept semantic matches that are not text matches
    for (const Row *memo : std::as_const(kept)) {
        // The text test comes first, so a memo that matches both ways lands in the text list
        // alone.
        if (matchesText(*memo, state))
            visible.memos.append(memo);
        else if (semantic.contains(memo->id))
            semanticOnly.insert(memo->id, memo);
    }
    // Text matches of a search are put in captured order, whatever sort order is chosen.
    sortMemos(visible.memos, SortOrder::captured);
    // Walking the id list keeps the semantic matches in the order the state gives them. take()
    // removes each hit, so an id listed twice adds its memo once, and ids that were filtered out
    // or already matched by text add nothing.
    for (const QString &id : state.semanticMatchIDs) {
        if (const Row *memo = semanticOnly.take(id))
            visible.semanticMemos.append(memo);
    }
    return visible;
}

// Groups the visible memos by folder, adds up counts for each folder and its ancestors, links the
// listed folders to their parents and then builds the nodes from the item's root.
template <typename Row>
FolderTreeOf<Row> rowFolderTree(const VisibleMemosOf<Row> &visible, const LibraryState &state,
                                const QStringList &folders, const QHash<QString, int> *storedCounts)
{
    TreeInput<Row> input;
    // With a date, wiki or kind filter, folders left without a memo disappear; otherwise empty
    // ones stay visible.
    input.dropEmpty = state.dateFilter.has_value() || state.wikiFilter != WikiFilter::all
                      || state.kindFilter != KindFilter::all;
    // The memos in no folder, most of them as a rule, gathered without a lookup each; the others
    // by their folder's own name, counted per folder once they are all in. Over 100 000 memos a
    // key made, split and joined per memo held the GUI thread for tens of milliseconds at every
    // refresh of the list.
    QList<const Row *> topLevel;
    topLevel.reserve(visible.memos.size() + visible.semanticMemos.size());
    QHash<QString, QList<const Row *>> byFolder;
    QList<const Row *> *lastGroup = nullptr;
    QString lastFolder;
    // Text matches go first, so within each group they stand before the semantic ones.
    for (const QList<const Row *> *list : {&visible.memos, &visible.semanticMemos}) {
        for (const Row *memo : *list) {
            const std::optional<QString> folder = filteredFolder(*memo);
            if (!folder) {
                topLevel.append(memo);
                continue;
            }
            // Rows share one copy of each folder name: the same data is the same folder.
            const bool same = lastGroup && folder->size() == lastFolder.size()
                              && (folder->constData() == lastFolder.constData() || *folder == lastFolder);
            if (!same) {
                lastFolder = *folder;
                // The subscript may insert and move the hash's contents, which would invalidate an
                // older pointer. lastGroup is replaced in the same step, so it is not used across
                // an insertion.
                lastGroup = &byFolder[lastFolder];
            }
            lastGroup->append(memo);
        }
    }
    for (auto group = byFolder.begin(); group != byFolder.end(); ++group) {
        const QStringList parts = group.key().split(u'/', Qt::SkipEmptyParts);
        // Adds the group to the folder and each ancestor: 3 memos in "a/b/c" add 3 to "a/b/c",
        // "a/b" and "a". The empty name has no parts and so adds to no count.
        for (qsizetype n = parts.size(); n >= 1; --n)
            input.counts[parts.first(n).join(u'/')] += static_cast<int>(group.value().size());
        // The list is moved out of byFolder, so its size had to be read before this.
        input.groups.insert(groupKey(group.key()), std::move(group.value()));
    }
    if (!topLevel.isEmpty())
        input.groups.insert(groupKey(std::nullopt), topLevel);
    // Stored counts replace those of the visible memos, rolled up the same way, and empty folders
    // are kept. The groups still come from the visible memos, so a folder can have a count above 0
    // and no memos at hand.
    if (storedCounts) {
        input.counts.clear();
        input.dropEmpty = false;
        for (auto own = storedCounts->cbegin(); own != storedCounts->cend(); ++own) {
            const QStringList parts = own.key().split(u'/', Qt::SkipEmptyParts);
            for (qsizetype n = parts.size(); n >= 1; --n)
                input.counts[parts.first(n).join(u'/')] += own.value();
        }
    }
    // Only listed folders become nodes, and one is reached only if the folders above it are listed
    // too. A folder without a parent goes under the empty key, the top level.
    for (const QString &path : folders) {
        const std::optional<QString> parent = storage::NoteFolders::parentPath(path);
        input.children[parent ? *parent : QString()].append(path);
    }
    const LibraryItem item = effectiveItem(state.item);
    const QString root = isTopLevelRoot(item) ? QString() : item.path;
    FolderTreeOf<Row> tree;
    tree.nodes = buildNodes(input, root);
    // Loose memos are those directly in the chosen folder: item "a" reads the group "/a". For the
    // other items the null key gives the memos in no folder.
    tree.looseMemos = input.groups.value(item.kind == LibraryItem::Kind::folder
                                             ? groupKey(item.path)
                                             : QString());
    return tree;
}

// Copies the selected memos in source order. The filters play no part, so a selected memo that is
// hidden now is still returned; ids without a source are ignored.
template <typename Row>
QList<Source> selectedRows(const QList<Row> &sources, const LibraryState &state)
{
    QList<Source> selected;
    for (const Row &memo : sources) {
        if (state.selectedIDs.contains(memo.id))
            selected.append(unpackedMemo(memo));
    }
    return selected;
}

template <typename Row>
QList<Source> selectedRowsOutsideWiki(const QList<Row> &sources, const LibraryState &state)
{
    // Runs on the selected copies, so the wiki lookup is made for the selection and not for each
    // source.
    QList<Source> outside;
    for (const Source &memo : selectedRows(sources, state)) {
        if (!state.wikiMembership.contains(memo.id))
            outside.append(memo);
    }
    return outside;
}

} // namespace

VisibleMemos visibleMemos(const QList<Source> &sources, const LibraryState &state)
{
    return visibleRows(sources, state);
}

PackedVisibleMemos visibleMemos(const QList<PackedSource> &sources, const LibraryState &state)
{
    return visibleRows(sources, state);
}

bool showsFolderTree(const LibraryState &state)
{
    return state.appliedSearch.isEmpty() && state.item.kind != LibraryItem::Kind::inbox;
}

// A date filter does not count on the today item, whereas wiki, kind and search count on each
// item.
bool hasActiveFilters(const LibraryState &state)
{
    return !state.appliedSearch.isEmpty()
        || (state.dateFilter && state.item.kind != LibraryItem::Kind::today)
        || state.wikiFilter != WikiFilter::all || state.kindFilter != KindFilter::all;
}

FolderTree folderTree(const VisibleMemos &visible, const LibraryState &state,
                      const QStringList &folders)
{
    // Whole rows have no stored counts, so the numbers come from the visible memos.
    return rowFolderTree(visible, state, folders, nullptr);
}

// A null storedCounts makes the counts follow the visible memos, as for whole rows.
PackedFolderTree folderTree(const PackedVisibleMemos &visible, const LibraryState &state,
                            const QStringList &folders, const QHash<QString, int> *storedCounts)
{
    return rowFolderTree(visible, state, folders, storedCounts);
}

QList<Source> selectedMemos(const QList<Source> &sources, const LibraryState &state)
{
    return selectedRows(sources, state);
}

// Packed rows are unpacked for the selected ids alone, not for the whole list.
QList<Source> selectedMemos(const QList<PackedSource> &sources, const LibraryState &state)
{
    return selectedRows(sources, state);
}

QList<Source> selectedMemosOutsideWiki(const QList<Source> &sources, const LibraryState &state)
{
    return selectedRowsOutsideWiki(sources, state);
}

QList<Source> selectedMemosOutsideWiki(const QList<PackedSource> &sources, const LibraryState &state)
{
    return selectedRowsOutsideWiki(sources, state);
}

} // namespace quorlin::ui::library
