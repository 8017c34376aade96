#pragma once

#include "storage/packedsource.h"
#include "storage/source.h"
#include "ui/library/daterangefilter.h"
#include "workspace/libraryitem.h"
#include "workspace/memosortorder.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <optional>

namespace quorlin::ui::library {

// What the memo library lists, computed afresh from the screen's state each time a view asks:
// the item, date, wiki and kind filters, the sort order, the text search with its matches by
// meaning, and the folder tree. Nothing is cached.
//
// Any thread (pure functions of values); the screen calls them on the GUI thread.

// Which kinds of memo the list keeps. Stored names are the case names.
enum class KindFilter { all, note, captured, image, document, voice };
// Whether memos filed in a wiki page are kept.
enum class WikiFilter { all, unlinked, linked };
// The order of the list (the sidebar's memo tree shares it).
using workspace::SortOrder;
using workspace::allSortOrders;
using workspace::sortMemos;
using workspace::sortOrderFromName;
using workspace::sortOrderLabel;
using workspace::sortOrderName;

const QList<KindFilter> &allKindFilters();
const QList<WikiFilter> &allWikiFilters();
QString kindFilterName(KindFilter filter);
QString kindFilterLabel(KindFilter filter);
QString wikiFilterLabel(WikiFilter filter);

// Whether filter keeps memo. An imported file whose application is exactly "Image" is an image.
bool kindMatches(KindFilter filter, const storage::Source &memo);
bool kindMatches(KindFilter filter, const storage::PackedSource &memo);

// The item the list really shows: a folder item whose path could leave the notes folder
// (absolute, a backslash, an empty, "." or ".." component) shows everything instead. The empty
// path (the notes folder itself) stays.
workspace::LibraryItem effectiveItem(const workspace::LibraryItem &item);
// Whether item keeps a memo filed in folder (absent: no folder; "" is a folder): all and today
// keep everything, inbox the memos without a folder, a folder item its folder and every folder
// below it ("a" keeps "a" and "a/b", not "ab").
bool itemKeeps(const workspace::LibraryItem &item, const std::optional<QString> &folder);

// The screen state the lists are computed from.
struct LibraryState {
    workspace::LibraryItem item;
    std::optional<DateRangeFilter> dateFilter;
    WikiFilter wikiFilter = WikiFilter::all;
    KindFilter kindFilter = KindFilter::all;
    // Memo id -> titles of the wiki pages it is filed in; only the keys count here.
    QHash<QString, QStringList> wikiMembership;
    // The search in force, already trimmed.
    QString appliedSearch;
    // Memo ids found by meaning for appliedSearch, best first.
    QStringList semanticMatchIDs;
    // The ids of the memos whose bodies contain appliedSearch, found in storage: a list row
    // (bodiesOmitted) is a text match when its id is here.
    QSet<QString> textMatchIDs;
    SortOrder sortOrder = SortOrder::captured;
    QSet<QString> selectedIDs;
    // The zone calendar days are taken in.
    QTimeZone timeZone = QTimeZone::systemTimeZone();
};

// The lists point into the memos they were computed from, which must outlive them and stay
// unchanged: a list of every loaded memo costs a pointer each, not a copy.
// The lists are the same over whole rows and over packed ones (the library model's).
template <typename Row>
struct VisibleMemosOf {
    QList<const Row *> memos;         // the main list
    QList<const Row *> semanticMemos; // close in meaning, never also in memos
    // The ids of memos followed by those of semanticMemos.
    QStringList ids() const;
};
using VisibleMemos = VisibleMemosOf<storage::Source>;
using PackedVisibleMemos = VisibleMemosOf<storage::PackedSource>;

// The lists shown for sources (the loaded memos, newest capture first). Without a search the
// kept memos in the stored order and no matches by meaning; with one, the kept memos whose title,
// content, summary, OCR text, transcript, note, window title or application contains the search
// (ignoring case; for a list row: its id is among textMatchIDs), newest capture first whatever
// the order, and the kept memos among
// semanticMatchIDs that are not text matches, in that list's order. The result points into
// sources.
VisibleMemos visibleMemos(const QList<storage::Source> &sources, const LibraryState &state);
// Packed rows are list rows: a search matches them by textMatchIDs.
PackedVisibleMemos visibleMemos(const QList<storage::PackedSource> &sources,
                                const LibraryState &state);

// The folder tree is shown without a search and outside inbox.
bool showsFolderTree(const LibraryState &state);
// A search, a date range outside today (today's own range does not count), or a wiki or kind
// filter.
bool hasActiveFilters(const LibraryState &state);

// One folder of the memo folder tree.
template <typename Row>
struct MemoFolderNodeOf {
    QString path;
    int count = 0; // visible memos in the folder and every folder below it
    QList<MemoFolderNodeOf> children;
    QList<const Row *> memos; // visible memos directly in the folder, in list order
};
using MemoFolderNode = MemoFolderNodeOf<storage::Source>;
using PackedMemoFolderNode = MemoFolderNodeOf<storage::PackedSource>;

template <typename Row>
struct FolderTreeOf {
    QList<MemoFolderNodeOf<Row>> nodes;
    // The visible memos directly under the root: those of the item's folder, or those with no
    // folder for the other items.
    QList<const Row *> looseMemos;
};
using FolderTree = FolderTreeOf<storage::Source>;
using PackedFolderTree = FolderTreeOf<storage::PackedSource>;

// The tree of the visible memos under the item's folder (the top level for the other items).
// folders is every folder path in the folder store's order; a folder's children keep that order.
// While a date range (today's too), a wiki or a kind filter is on, folders without visible memos
// are left out with their subtrees. The tree points where visible does.
// storedCounts, when given (each folder's own memos as stored, for rows that are only the newest
// memos), gives the counts instead of the visible memos, and no folder is left out.
FolderTree folderTree(const VisibleMemos &visible, const LibraryState &state,
                      const QStringList &folders);
PackedFolderTree folderTree(const PackedVisibleMemos &visible, const LibraryState &state,
                            const QStringList &folders,
                            const QHash<QString, int> *storedCounts = nullptr);

// The loaded memos (in loaded order) whose ids are selected.
QList<storage::Source> selectedMemos(const QList<storage::Source> &sources,
                                     const LibraryState &state);
// Those of selectedMemos in no wiki page.
QList<storage::Source> selectedMemosOutsideWiki(const QList<storage::Source> &sources,
                                                const LibraryState &state);
// The same unpacked from packed rows: only the selected ones are.
QList<storage::Source> selectedMemos(const QList<storage::PackedSource> &sources,
                                     const LibraryState &state);
QList<storage::Source> selectedMemosOutsideWiki(const QList<storage::PackedSource> &sources,
                                                const LibraryState &state);

} // namespace quorlin::ui::library
