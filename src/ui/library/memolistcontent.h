#pragma once

#include "search/searchresult.h"
#include "storage/source.h"
#include "ui/library/libraryfilters.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <limits>
#include <optional>

namespace quorlin::ui::library {

// One element of the memo list in display order. Folder sections are laid out as a run of
// entries: the section's header (folder), then, only while it is expanded, its subfolders'
// sections and its memos one depth further in, or the empty-folder hint when it holds neither.
// The list view frames and decorates each run as one section.
//
// An entry holds no copy of its memo or wiki match: it points into the lists of the content it
// belongs to (MemoListContent::memos, wikis), which share the model's rows, so a list of 100 000
// memos costs a pointer each. The pointers stay valid as long as that content, or a copy of it,
// lives.
struct MemoListEntry {
    enum class Kind { chatRow, wikiMatch, sectionHeader, folder, memo, emptyFolderHint };

    Kind kind = Kind::memo;
    int depth = 0;
    const storage::PackedSource *memo = nullptr;    // memo
    std::optional<QString> folderLabel;             // memo: the folder chip; none without one
    const search::WikiSearchResult *wiki = nullptr; // wikiMatch
    QString title;                        // sectionHeader
    int count = 0;                        // sectionHeader, folder: the number shown
    QString path;                         // folder
    bool expanded = false;                // folder
    bool hasChildren = false;             // folder: subfolders or memos of its own

    static inline const QString emptyFolderText =
        QStringLiteral("비어 있어요. 메모를 여기로 끌어다 놓으세요.");

    // "m:" + id for a memo, "f:" + path for a folder; empty for the others.
    QString selectionKey() const;
};

// What the list area shows and the lists the selection works over.
struct MemoListContent {
    // loading: no read of the memos has come back yet, so nothing is said about them.
    enum class Mode { loading, firstRun, list, searching, noResult };

    Mode mode = Mode::list;
    bool searching = false;  // the searching form (an applied search)
    bool folderView = false; // the browsing form with folder sections
    // The memos and wiki matches the content was computed from, shared with the model (never
    // copied one by one, never changed); the entries point into them.
    QList<storage::PackedSource> memos;
    QList<search::WikiSearchResult> wikis;
    QList<MemoListEntry> entries;
    // Entries past the limit the content was made with: listed, counted, not built.
    qsizetype omittedEntries = 0;
    // The memos of the visible lists (matches by meaning last), pointing into memos.
    PackedVisibleMemos visible;
    // Their number, and their ids, made on demand: 100 000 ids cost a pass over every memo.
    qsizetype visibleMemoCount() const { return visible.memos.size() + visible.semanticMemos.size(); }
    QStringList visibleMemoIDs() const { return visible.ids(); }
    // Every folder path of the folder view in pre-order, collapsed ones included; empty outside
    // the folder view.
    QStringList visibleFolderPaths;

    // The selection keys of the entries in display order; the memos inside collapsed folders
    // have none, since they are not listed.
    QStringList selectionKeys() const;
    // The index past the last entry of the section whose header is at index (the header's own
    // index + 1 when it is collapsed); index + 1 for anything but a folder.
    int sectionEnd(int index) const;
};

// The list for the state: the first-run state without memos; the list when any memo is listed;
// the searching indicator while only a search by meaning can still bring something; the
// no-result state when nothing can (a search, inbox, or no folder section); otherwise the list
// of wiki matches or folder sections alone. Inbox without a search lists its memos flat.
// folders is the folder store's list; expanded its expanded set. Only the first entryLimit
// entries are built; the rest are counted in omittedEntries (the lists of ids hold them all).
// storedCounts: the folders' counts when sources are only the newest memos (see folderTree).
MemoListContent memoListContent(const QList<storage::PackedSource> &sources, const LibraryState &state,
                                const QList<search::WikiSearchResult> &wikiMatches,
                                bool isSemanticSearching, const QStringList &folders,
                                const QSet<QString> &expanded,
                                qsizetype entryLimit = std::numeric_limits<qsizetype>::max(),
                                const QHash<QString, int> *storedCounts = nullptr);

} // namespace quorlin::ui::library
